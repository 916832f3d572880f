// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/export/reencode/zimg_graph.h"

#include <optional>

// A picture's colour as its stream or frame names it: the library's (and H.273's)
// numbers for primaries, transfer and YCbCr matrix.
struct VideoColour {
    int primaries = 0;
    int transfer = 0;
    int matrix = 0;

    bool operator==(const VideoColour&) const = default;
};

// The colour an SDR re-encode writes and tags: BT.709 primaries and transfer, with the
// BT.709 matrix from 720 rows (HD and above) and below it the BT.601 one (SMPTE 170M), which
// is what players assume of untagged SD video. Displays are BT.709's (sRGB's) primaries.
VideoColour outputColourFor(int height);

// The colour an HDR re-encode of one transfer (PQ or HLG) writes: BT.2020 primaries and
// matrix, whatever its size.
VideoColour hdrOutputColour(int transfer);

// The colour a decoded picture of `storedHeight` rows is in. What it leaves unsaid is taken
// as players take it: the matrix by its size (BT.601 below 720 rows, BT.709 above), the
// primaries and transfer as those of `output`, so that nothing unknown is converted; an HDR
// picture's unsaid matrix and primaries are BT.2020's, the only ones HDR video uses.
VideoColour pictureColour(const AVFrame& picture, int storedHeight, const VideoColour& output);

// Whether a transfer is high dynamic range: PQ or HLG.
bool hdrTransfer(int transfer);

// Whether pictures in `from` can be converted into `to` by a ColourConversion: both in the
// matrices and primaries of SD, HD and UHD video, and both standard dynamic range or both of
// one HDR transfer. SDR from HDR takes a ToneMapping.
bool convertibleColour(const VideoColour& from, const VideoColour& to);

// Converts limited-range yuv420p pictures of one size and bit depth from one colour into
// another in linear light (matrix, transfer and primaries), through zimg.
class ColourConversion {
public:
    // `depth` is 8 (yuv420p) or 10 (yuv420p10le). Throws MediaError when zimg cannot build
    // the conversion.
    ColourConversion(int width, int height, const VideoColour& from, const VideoColour& to,
                     int depth = 8);

    // Writes the converted picture into `out`, a frame of the same size and format whose
    // planes, like `in`'s, start and step on 32-byte boundaries.
    void convert(const AVFrame& in, AVFrame& out) const;

private:
    ZimgGraph m_graph;
};
