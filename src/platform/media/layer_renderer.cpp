/*
 * Turns a layer transform into a fixed FFmpeg filter chain and pushes pictures through it one at a
 * time. The constructor reduces the transform to two parts: a mirror or quarter turn taken from
 * the signs of its linear part, and a pixel rectangle that carries scale and translation. It then
 * links source, orientation, scale, format, pad and sink into one configured graph. Each render()
 * call feeds one picture to the source and takes one frame from the sink, so calls share the
 * graph's state.
 */
#include "platform/media/layer_renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

namespace {

// A quarter turn computed with a cosine leaves about 6e-17 where zero is meant, so exact
// comparison would reject it.
constexpr double tolerance = 1e-9;

struct FilterEndsDeleter {
    void operator()(AVFilterInOut* ends) const { avfilter_inout_free(&ends); }
};

bool near0(double value) {
    return std::fabs(value) < tolerance;
}

// The filters that turn the stored picture the way the transform's linear part does.
// A point (x, y) goes to (a·x + c·y, b·x + d·y): with b and c zero only mirrors remain;
// with a and d zero the axes swap, which one transpose variant does with its mirror.
std::string orientationFilters(const CGAffineTransform& m) {
    // Each returned filter ends in a comma so that the scale filter can be appended directly; an
    // upright picture gives an empty string.
    if (near0(m.b) && near0(m.c)) {
        std::string filters;
        if (m.a < 0)
            filters += "hflip,";
        if (m.d < 0)
            filters += "vflip,";
        return filters;
    }
    if (near0(m.a) && near0(m.d)) {
        // With b = 1 and c = -1 the point (1, 0) goes to (0, 1); as y points down, that is a
        // clockwise turn.
        if (m.b > 0 && m.c < 0)
            return "transpose=clock,";
        if (m.b < 0 && m.c > 0)
            return "transpose=cclock,";
        if (m.b > 0 && m.c > 0)
            return "transpose=cclock_flip,";
        return "transpose=clock_flip,";
    }
    throw MediaError("This orientation can’t be rendered: the picture is turned by an angle "
                     "other than a quarter turn",
                     AVERROR(ENOSYS));
}

} // namespace

LayerRenderer::LayerRenderer(const CGAffineTransform& transform, const CGSize& renderSize,
                             int width, int height, AVPixelFormat format) {
    // Comes first, so that an unsupported angle throws before any graph is allocated.
    const std::string orientation = orientationFilters(transform);
    const int outWidth = static_cast<int>(renderSize.width);
    const int outHeight = static_cast<int>(renderSize.height);
    // For a 1920x1080 picture with a = 0, b = 1, c = -1, d = 0 and a translation of (1080, 0), the
    // box is 1080 wide and 1920 high at the origin. These are sizes after the turn, which is why
    // the orientation filters must precede the scale.
    const CGRect box = transform.apply(CGRect::make(0, 0, width, height));
    const int left = std::clamp(static_cast<int>(std::lround(box.minX())), 0, outWidth);
    const int top = std::clamp(static_cast<int>(std::lround(box.minY())), 0, outHeight);
    const int right = std::clamp(static_cast<int>(std::lround(box.maxX())), left, outWidth);
    const int bottom = std::clamp(static_cast<int>(std::lround(box.maxY())), top, outHeight);
    m_placement = {left, top, std::max(right - left, 2), std::max(bottom - top, 2)};

    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        throw MediaError("Couldn’t set up rendering", AVERROR(ENOMEM));
    // Zero lets FFmpeg choose the thread count; it has to be set before filters are added.
    m_graph->nb_threads = 0;

    const char* formatName = av_get_pix_fmt_name(format);
    if (formatName == nullptr)
        throw MediaError("Couldn’t set up rendering", AVERROR(EINVAL));
    const std::string sourceArguments =
        "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
        ":pix_fmt=" + std::string(formatName) + ":time_base=1/1:pixel_aspect=1/1";
    checkAv(avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in",
                                         sourceArguments.c_str(), nullptr, m_graph.get()),
            "Couldn’t set up rendering");
    checkAv(avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out",
                                         nullptr, nullptr, m_graph.get()),
            "Couldn’t set up rendering");

    // Bars that the fit leaves uncovered are black.
    const std::string chain = orientation + "scale=" + std::to_string(m_placement.width) + ":" +
                              std::to_string(m_placement.height) +
                              ":flags=bicubic,format=yuv420p,pad=" + std::to_string(outWidth) +
                              ":" + std::to_string(outHeight) + ":" +
                              std::to_string(m_placement.left) + ":" +
                              std::to_string(m_placement.top) + ":black";

    std::unique_ptr<AVFilterInOut, FilterEndsDeleter> outputs(avfilter_inout_alloc());
    std::unique_ptr<AVFilterInOut, FilterEndsDeleter> inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        throw MediaError("Couldn’t set up rendering", AVERROR(ENOMEM));
    // The names are seen from outside the chain: the source's output feeds the chain's unlabelled
    // input, known as "in" by default. They are duplicated because freeing the list frees them
    // too.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    // Parsing takes the lists and gives back what it did not link.
    AVFilterInOut* openInputs = inputs.release();
    AVFilterInOut* openOutputs = outputs.release();
    const int parsed =
        avfilter_graph_parse_ptr(m_graph.get(), chain.c_str(), &openInputs, &openOutputs, nullptr);
    // Ownership is taken back before the status is checked, so a throw still frees whatever is
    // left of both lists.
    inputs.reset(openInputs);
    outputs.reset(openOutputs);
    checkAv(parsed, "Couldn’t set up rendering");
    checkAv(avfilter_graph_config(m_graph.get(), nullptr), "Couldn’t set up rendering");
}

Frame LayerRenderer::render(const AVFrame* picture) {
    // The clone shares the pixels but has its own properties, so resetting the timestamp leaves
    // the caller's picture unchanged.
    Frame input(av_frame_clone(picture));
    if (!input)
        throw MediaError("Couldn’t render a frame", AVERROR(ENOMEM));
    input->pts = 0;
    checkAv(av_buffersrc_add_frame_flags(m_source, input.get(), AV_BUFFERSRC_FLAG_KEEP_REF),
            "Couldn’t render a frame");
    Frame output = makeFrame();
    checkAv(av_buffersink_get_frame(m_sink, output.get()), "Couldn’t render a frame");
    return output;
}
