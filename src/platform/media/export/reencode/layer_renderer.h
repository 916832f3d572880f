// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/export/reencode/colour_conversion.h"
#include "platform/media/types/geometry.h"

#include <cstddef>
#include <optional>

// Draws decoded pictures into a frame of the render size through a layer transform, on a
// black background: the picture's natural rectangle goes where the transform maps it.
// The transform's linear part must turn by quarter turns and mirror at most (the
// orientations movie files use), with any scale and translation. Pictures are converted
// into the output's colour, and the frames say which it is; interlaced pictures come out
// progressive, from the field shown first.
class LayerRenderer {
public:
    // Pictures of this size and pixel format come in; yuv420p frames of the render size
    // come out. Throws MediaError when the transform is not of that kind.
    LayerRenderer(const CGAffineTransform& transform, const CGSize& renderSize, int width,
                  int height, AVPixelFormat format, const VideoColour& output);
    // Into the colour a re-encode of the render size writes.
    LayerRenderer(const CGAffineTransform& transform, const CGSize& renderSize, int width,
                  int height, AVPixelFormat format)
        : LayerRenderer(transform, renderSize, width, height, format,
                        outputColourFor(static_cast<int>(renderSize.height))) {}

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
    // The picture scaled to the placement in yuv420p and limited range: the decoded one
    // itself when it already is that.
    const AVFrame* scaled(const AVFrame* picture);
    // A scaler for pictures of this range and YCbCr matrix, or for one field of them, kept
    // while they stay the same.
    void prepareScaler(bool fullRange, int colorspace, bool oneField);
    // The scaled picture in the output's colour: itself when it is in it already, or when
    // its colour cannot be converted here (high dynamic range).
    const AVFrame* inOutputColour(const AVFrame* scaled, const AVFrame* picture);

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
    VideoColour m_outputColour;
    std::optional<ColourConversion> m_conversion;
    VideoColour m_conversionFrom;
    Frame m_convertedFrame;
    Frame m_alignedFrame; // a copy of a decoded picture whose planes zimg cannot take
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
