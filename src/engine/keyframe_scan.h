// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/input/asset.h"

#include <stop_token>
#include <vector>

// How the keyframes of a track are found.
enum class KeyframeRead {
    // Through the sample index when the file has one that checks out, else every sample.
    Indexed,
    // Every stored sample, in storage order.
    EverySample,
};

struct KeyframeScan {
    // The presentation times of the key samples within the track's range, ascending
    // (stable: equal times keep their reading order); an immediate repeat of the time
    // appended last is dropped.
    std::vector<CMTime> times;
    // The presentation times of every sample shown within the track's range, key or not:
    // the frames an exact cut may start or end at. Ascending, each time once.
    std::vector<CMTime> frames;
    bool usedIndex = false; // the index path gave the result
    // The decoder configurations of the sample descriptions the track switches to after its
    // first, each once, in the order met; empty for a track of one description.
    std::vector<std::vector<uint8_t>> laterConfigurations;
};

// Lists the keyframes of `track` of `asset`, which it takes over: a file is open only
// once at a time, however large its sample tables. Of an H.264 track's sync samples after
// the first, those whose first slice is no I slice are left out (an encoder's gradual
// refresh only begins at them): the first bytes of each are read for that. Cancellation
// is checked once per sample read. When the index path fails the file is opened afresh
// for the full read. Throws MediaError when the file cannot be read, CancellationError
// when stopped.
KeyframeScan scanKeyframes(Asset asset, const AssetTrack& track, KeyframeRead how,
                           const std::stop_token& stop);
