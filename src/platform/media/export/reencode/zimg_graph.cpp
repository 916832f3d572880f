// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/zimg_graph.h"

#include "platform/media/av/media_error.h"
#include "platform/media/export/reencode/colour_conversion.h"

#include <cerrno>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// Used both as the address boundary and as the step buffer sizes are rounded to. A power of two,
// as std::aligned_alloc needs, and a multiple of the 32 bytes that process() asks of its planes.
constexpr std::size_t alignment = 64;

// Call it right after the zimg call that failed, since a later failure would replace the message
// read here. The buffer starts zeroed, so it is a valid string even if nothing is written to it.
[[noreturn]] void throwZimgError() {
    char message[256] = {};
    zimg_get_last_error(message, sizeof message);
    throw MediaError(std::string("Couldn’t convert a picture’s colours: ") + message,
                     AVERROR_EXTERNAL);
}

} // namespace

void AlignedFree::operator()(void* buffer) const {
    std::free(buffer);
}

std::unique_ptr<void, AlignedFree> alignedBuffer(std::size_t bytes) {
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the request is
    // rounded up: 100 bytes become (100 + 63) / 64 * 64 = 128, while 64 stay 64.
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    // A request for 0 bytes still gets one block of 64. An allocator may answer a zero size with
    // null, which the check below would report as out of memory.
    std::unique_ptr<void, AlignedFree> buffer(
        std::aligned_alloc(alignment, rounded > 0 ? rounded : alignment));
    if (!buffer)
        throw MediaError("Couldn’t convert a picture’s colours", AVERROR(ENOMEM));
    return buffer;
}

void ZimgGraph::GraphDeleter::operator()(zimg_filter_graph* graph) const {
    zimg_filter_graph_free(graph);
}

ZimgGraph::ZimgGraph(const zimg_image_format& from, const zimg_image_format& to, double whiteLight,
                     bool exact) {
    zimg_graph_builder_params parameters;
    // Fills in every field and the API version, so it has to come before the two settings below,
    // which it would otherwise overwrite.
    zimg_graph_builder_params_default(&parameters, ZIMG_API_VERSION);
    parameters.nominal_peak_luminance = whiteLight;
    parameters.allow_approximate_gamma = exact ? 0 : 1;
    // The graph is owned from here on, so a throw further down in this constructor still frees it.
    m_graph.reset(zimg_filter_graph_build(&from, &to, &parameters));
    if (!m_graph)
        throwZimgError();
    size_t scratch = 0;
    if (zimg_filter_graph_get_tmp_size(m_graph.get(), &scratch) != ZIMG_ERROR_SUCCESS)
        throwZimgError();
    // Sized for this graph and allocated once, then reused by every process() call. Although
    // process() is const, it writes here, so two calls on the same object must not overlap.
    m_scratch = alignedBuffer(scratch);
}

void ZimgGraph::process(const void* const from[3], const std::ptrdiff_t fromStride[3],
                        void* const to[3], const std::ptrdiff_t toStride[3]) const {
    zimg_image_buffer_const source{};
    source.version = ZIMG_API_VERSION;
    zimg_image_buffer target{};
    target.version = ZIMG_API_VERSION;
    for (int plane = 0; plane < 3; ++plane) {
        source.plane[plane].data = from[plane];
        source.plane[plane].stride = fromStride[plane];
        // ZIMG_BUFFER_MAX says that the plane holds the whole image rather than a ring of a few
        // rows, so `from` and `to` must each point to complete planes.
        source.plane[plane].mask = ZIMG_BUFFER_MAX;
        target.plane[plane].data = to[plane];
        target.plane[plane].stride = toStride[plane];
        target.plane[plane].mask = ZIMG_BUFFER_MAX;
    }
    // The null arguments are zimg's optional row callbacks and their user data: with whole planes
    // on both sides, no rows need to be supplied or taken away during the run.
    if (zimg_filter_graph_process(m_graph.get(), &source, &target, m_scratch.get(), nullptr,
                                  nullptr, nullptr, nullptr) != ZIMG_ERROR_SUCCESS)
        throwZimgError();
}

zimg_image_format yuv420Format(int width, int height, const VideoColour& colour, int depth) {
    // zimg numbers colours as H.273 does, like the media library.
    zimg_image_format format;
    zimg_image_format_default(&format, ZIMG_API_VERSION);
    format.width = static_cast<unsigned>(width);
    format.height = static_cast<unsigned>(height);
    // Depth 8 is stored in bytes; 10 goes into 16-bit words, with format.depth telling zimg how
    // many of those bits count.
    format.pixel_type = depth > 8 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_BYTE;
    // Subsampling is given as a power of two: 1 halves the chroma in that direction, so a
    // 1920x1080 picture has 960x540 chroma planes.
    format.subsample_w = 1;
    format.subsample_h = 1;
    format.color_family = ZIMG_COLOR_YUV;
    format.matrix_coefficients = static_cast<zimg_matrix_coefficients_e>(colour.matrix);
    format.transfer_characteristics = static_cast<zimg_transfer_characteristics_e>(colour.transfer);
    format.color_primaries = static_cast<zimg_color_primaries_e>(colour.primaries);
    format.depth = static_cast<unsigned>(depth);
    format.pixel_range = ZIMG_RANGE_LIMITED;
    format.chroma_location = ZIMG_CHROMA_LEFT;
    return format;
}

zimg_image_format floatRgbFormat(int width, int height, int transfer, int primaries) {
    zimg_image_format format;
    zimg_image_format_default(&format, ZIMG_API_VERSION);
    format.width = static_cast<unsigned>(width);
    format.height = static_cast<unsigned>(height);
    format.pixel_type = ZIMG_PIXEL_FLOAT;
    // The subsampling stays at its default of none, so all three planes have the full width and
    // height.
    format.color_family = ZIMG_COLOR_RGB;
    format.matrix_coefficients = ZIMG_MATRIX_RGB;
    format.transfer_characteristics = static_cast<zimg_transfer_characteristics_e>(transfer);
    format.color_primaries = static_cast<zimg_color_primaries_e>(primaries);
    format.depth = 32;
    return format;
}
