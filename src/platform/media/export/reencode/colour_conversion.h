// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"

#include <memory>

struct zimg_filter_graph;

// A picture's colour as its stream or frame names it: the library's (and H.273's)
// numbers for primaries, transfer and YCbCr matrix.
struct VideoColour {
    int primaries = 0;
    int transfer = 0;
    int matrix = 0;

    bool operator==(const VideoColour&) const = default;
};

// The colour a re-encode writes and tags: BT.709 primaries and transfer, with the BT.709
// matrix from 720 rows (HD and above) and below it the BT.601 one (SMPTE 170M), which is
// what players assume of untagged SD video. Displays are BT.709's (sRGB's) primaries.
VideoColour outputColourFor(int height);

// The colour a decoded picture of `storedHeight` rows is in. What it leaves unsaid is taken
// as players take it: the matrix by its size (BT.601 below 720 rows, BT.709 above), the
// primaries and transfer as those of `output`, so that nothing unknown is converted.
VideoColour pictureColour(const AVFrame& picture, int storedHeight, const VideoColour& output);

// Whether a picture in `colour` can be converted here: standard dynamic range with the
// matrices and primaries of SD, HD and UHD video. High dynamic range (PQ, HLG) is not.
bool convertibleColour(const VideoColour& colour);

// Converts limited-range yuv420p pictures of one size from one colour into another in
// linear light (matrix, transfer and primaries), through zimg.
class ColourConversion {
public:
    // Throws MediaError when zimg cannot build the conversion.
    ColourConversion(int width, int height, const VideoColour& from, const VideoColour& to);

    // Writes the converted picture into `out`, a yuv420p frame of the same size whose
    // planes, like `in`'s, start and step on 32-byte boundaries.
    void convert(const AVFrame& in, AVFrame& out) const;

private:
    struct GraphDeleter {
        void operator()(zimg_filter_graph* graph) const;
    };
    struct BufferDeleter {
        void operator()(void* buffer) const;
    };
    std::unique_ptr<zimg_filter_graph, GraphDeleter> m_graph;
    std::unique_ptr<void, BufferDeleter> m_scratch;
};
