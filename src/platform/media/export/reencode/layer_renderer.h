// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/export/reencode/colour_conversion.h"
#include "platform/media/export/reencode/tone_mapping.h"
#include "platform/media/types/geometry.h"

#include <cstddef>
#include <optional>

// What a re-encode's frames are: their colour and bit depth, and for HDR pictures drawn into
// SDR frames, the light of the pictures' brightest that the tone-mapping rolls off from.
struct RenderTarget {
    VideoColour colour;
    int depth = 8;                   // 8: yuv420p; 10: yuv420p10le
    double hdrPeak = hlgNominalPeak; // cd/m²
};

// Draws decoded pictures into a frame of the render size through a layer transform, on a
// black background: the picture's natural rectangle goes where the transform maps it.
// The transform's linear part must turn by quarter turns and mirror at most (the
// orientations movie files use), with any scale and translation. Pictures are converted
// into the output's colour (HDR ones tone-mapped where it is SDR), and the frames say which
// it is; interlaced pictures come out progressive, from the field shown first.
class LayerRenderer {
public:
    // Pictures of this size and pixel format come in; frames of the render size come out as
    // `target` says. Throws MediaError when the transform is not of that kind.
    LayerRenderer(const CGAffineTransform& transform, const CGSize& renderSize, int width,
                  int height, AVPixelFormat format, const RenderTarget& target);
    // Into the SDR colour a re-encode of the render size writes.
    LayerRenderer(const CGAffineTransform& transform, const CGSize& renderSize, int width,
                  int height, AVPixelFormat format)
        : LayerRenderer(transform, renderSize, width, height, format,
                        {outputColourFor(static_cast<int>(renderSize.height))}) {}

    // A new frame holding the rendered picture (timestamps are left for the caller). The
    // renderer may be used again at once: the frame keeps its pixels for as long as it lives.
    Frame render(const AVFrame* picture);

    // The pixel rectangle the picture covers in the output. Its corner lies on even
    // coordinates, so that the picture's colour samples stay on the frame's 4:2:0 grid.
    struct Placement {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };
    const Placement& placement() const { return m_placement; }

    // How the scaled picture is laid into the placement: the output's columns run along
    // the picture's rows when the axes swap, and either may run backwards.
    struct Orientation {
        bool swapAxes = false;
        bool reverseColumns = false;
        bool reverseRows = false;
    };

private:
    static Orientation orientationOf(const CGAffineTransform& transform);
    // The picture scaled to the placement in 4:2:0 of `depth` bits and limited range: the
    // decoded one itself when it already is that.
    const AVFrame* scaled(const AVFrame* picture, int depth);
    // A scaler for pictures of this range and YCbCr matrix, or for one field of them, into
    // this depth, kept while they stay the same.
    void prepareScaler(bool fullRange, int colorspace, bool oneField, int depth);
    // The scaled picture in the output's colour and depth: itself when it is in them
    // already, or when its colour cannot be converted into the output's.
    const AVFrame* inOutputColour(const AVFrame* scaled, const VideoColour& colour);

    Orientation m_orientation;
    Placement m_placement;
    int m_width;
    int m_height;
    AVPixelFormat m_format;
    // The placement's size in the picture's own orientation.
    int m_scaledWidth = 0;
    int m_scaledHeight = 0;
    SwsHandle m_scaler;
    Frame m_scaledFrame;
    bool m_scalerFullRange = false;
    int m_scalerColorspace = -1;
    bool m_scalerOneField = false;
    int m_scalerDepth = 0;
    RenderTarget m_target;
    AVPixelFormat m_outputFormat;
    std::optional<ColourConversion> m_conversion;
    std::optional<ToneMapping> m_toneMapping;
    VideoColour m_conversionFrom;
    Frame m_convertedFrame;
    Frame m_alignedFrame; // a copy of a scaled picture whose planes zimg cannot take
    // Output frames come from a pool whose buffers start out black and only ever have the
    // placement drawn over, so the bars cost nothing per frame.
    BufferPool m_outputPool;
    int m_outputWidth;
    int m_outputHeight;
    int m_lumaStride = 0;
    int m_chromaStride = 0;
    std::size_t m_lumaBytes = 0;
    std::size_t m_chromaBytes = 0;
};
