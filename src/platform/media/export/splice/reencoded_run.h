// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/export/export_source.h"
#include "platform/media/export/splice/copied_range_end.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// The pictures a range of an H.264 track shows, re-encoded as one run of their own (an IDR
// picture first, no reordering) to stand at an end of a range cut between keyframes.
struct ReencodedRun {
    // In presentation order, which is their decode order: pts and durations as the
    // source's, in its time base; each dts is its pts less `reorderDelay`.
    std::vector<Packet> packets;
    // How far the source's decode times run behind its presentation times, at most, among
    // the pictures read for the run: a run placed before a copied sync sample decodes
    // before it, as the source's pictures shown before it did. A run placed after copied
    // pictures may have to move its decode times later, never past its presentation times.
    int64_t reorderDelay = 0;
    uint32_t idrPicId = 0; // of the run's IDR picture
    // That of the stored IDR picture shown first at or after the range, which it avoids.
    std::optional<uint32_t> followingIdrPicId;
};

// Decodes the pictures `source` (opened on the video track) shows in [startTs, endTs), in
// its time base, from the last sync sample shown at or before `startTs`, and re-encodes
// them with the encoder `encoderFor` gives for them. When the source's first picture shown
// at or after `endTs` (where a copy from there starts) is an IDR picture, the run's own IDR
// picture takes the other idr_pic_id, as two IDR pictures in a row must differ in it. None when the
// pictures cannot be rebuilt: no sync sample before the range, a picture that does not decode
// whole, no encoder that fits. `encoded` is told the presentation time of each picture as
// it is encoded. Throws MediaError when the source cannot be read or libx264 fails, or
// CancellationError once `stop` is requested (checked at every packet read and decoded).
std::optional<ReencodedRun> reencodeShownRange(ExportSource& source, int64_t startTs, int64_t endTs,
                                               const SpliceEncoderFor& encoderFor,
                                               const std::stop_token& stop = {},
                                               const std::function<void(int64_t)>& encoded = {});
