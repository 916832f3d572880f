// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <memory>

#include <zimg.h>

struct VideoColour;

// Memory aligned for zimg and vector loads, freed with std::free.
struct AlignedFree {
    void operator()(void* buffer) const;
};
std::unique_ptr<void, AlignedFree> alignedBuffer(std::size_t bytes);

// One zimg conversion between two image formats, with the scratch memory it works in.
class ZimgGraph {
public:
    // Light in linear RGB is in units of `whiteLight` cd/m² where an HDR transfer is
    // involved. Transfers are approximated unless `exact` (each channel through powf, some
    // ten times slower; the approximation of HLG takes its system gamma per channel). Throws
    // MediaError when zimg cannot build it.
    ZimgGraph(const zimg_image_format& from, const zimg_image_format& to, double whiteLight = 100,
              bool exact = false);

    // Three planes each way, every one starting and stepping on 32-byte boundaries.
    void process(const void* const from[3], const std::ptrdiff_t fromStride[3], void* const to[3],
                 const std::ptrdiff_t toStride[3]) const;

private:
    struct GraphDeleter {
        void operator()(zimg_filter_graph* graph) const;
    };
    std::unique_ptr<zimg_filter_graph, GraphDeleter> m_graph;
    std::unique_ptr<void, AlignedFree> m_scratch;
};

// Limited-range 4:2:0 YCbCr of `depth` bits (8 or 10) in `colour`, its chroma where the
// renderer's scaler puts it: between two rows, at the left column.
zimg_image_format yuv420Format(int width, int height, const VideoColour& colour, int depth);

// Float RGB in a transfer (the media library's number; AVCOL_TRC_LINEAR for linear light)
// and primaries.
zimg_image_format floatRgbFormat(int width, int height, int transfer, int primaries);
