#pragma once

#include "platform/media/av_handles.h"
#include "platform/media/geometry.h"

// Draws decoded pictures into a frame of the render size through a layer transform, on a
// black background: the picture's natural rectangle goes where the transform maps it.
// The transform's linear part must turn by quarter turns and mirror at most (the
// orientations movie files use), with any scale and translation.
class LayerRenderer {
public:
    // Pictures of this size and pixel format come in; yuv420p frames of the render size
    // come out. Throws MediaError when the transform is not of that kind.
    LayerRenderer(const CGAffineTransform& transform, const CGSize& renderSize, int width,
                  int height, AVPixelFormat format);

    // A new frame holding the rendered picture (timestamps are left for the caller).
    Frame render(const AVFrame* picture);

    // The pixel rectangle the picture covers in the output.
    struct Placement {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };
    const Placement& placement() const { return m_placement; }

private:
    FilterGraph m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    Placement m_placement;
};
