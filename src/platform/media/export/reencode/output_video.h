// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/export/reencode/colour_conversion.h"
#include "platform/media/export/reencode/hdr_metadata.h"

#include <vector>

// A source clip's video as far as the output's colour goes: its transfer (the media
// library's number, as its stream names it) and its HDR metadata.
struct SourceVideo {
    int transfer = 0;
    HdrMetadata hdr;
};

// What a re-encode writes its pictures as.
struct OutputVideo {
    VideoColour colour;
    int depth = 8;   // 8: H.264 High, yuv420p; 10: HEVC Main 10, yuv420p10le
    HdrMetadata hdr; // said in the container and the stream, for HDR

    bool hdrKept() const { return depth > 8; }
};

// When every clip is HDR of one transfer (all PQ or all HLG), the output keeps it: 10 bits,
// that transfer, BT.2020 primaries and matrix, and the first clip's mastering display and
// content light. Otherwise it is SDR, in the colour of its height (outputColourFor), and
// any HDR clips are tone-mapped into it.
OutputVideo chooseOutputVideo(const std::vector<SourceVideo>& sources, int height);
