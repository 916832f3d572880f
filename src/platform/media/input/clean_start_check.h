// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/file_descriptor.h"
#include "platform/media/input/asset.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// Whether a copy can start clean at a track's sync samples. An H.264 encoder with gradual
// refresh marks the P picture where each refresh begins as a sync sample; the pictures
// after it are damaged until the refresh is through. The first bytes of a sample tell
// (bitstream/h264_clean_start); every other track's sync samples start clean.
class CleanStartCheck {
public:
    // Opens the file at `url` for its own reads when `track` is H.264.
    CleanStartCheck(const std::filesystem::path& url, const AssetTrack& track);

    // The sync sample of `size` bytes at `position` in the file. A sample that cannot be
    // read or told counts as a clean start, as the file says.
    bool startsClean(int64_t position, int64_t size);

private:
    FileDescriptor m_file;
    int m_lengthSize = 0; // of the NAL units' length fields; 0 when nothing is checked
    std::vector<uint8_t> m_bytes;
};

struct AVCodecParameters;

// Whether decoding can start clean at a sync sample of a track with these parameters, from
// the sample's bytes (its first ones are enough): false only for an H.264 picture that
// begins a gradual refresh.
bool syncSampleStartsClean(const AVCodecParameters& parameters, std::span<const uint8_t> sample);
