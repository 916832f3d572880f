// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/colour_conversion.h"

#include "platform/media/av/media_error.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixfmt.h>
}

#include <zimg.h>

namespace {

constexpr int hdRows = 720;
constexpr size_t scratchAlignment = 64;

[[noreturn]] void throwZimgError() {
    char message[256] = {};
    zimg_get_last_error(message, sizeof message);
    throw MediaError(std::string("Couldn’t convert a picture’s colours: ") + message,
                     AVERROR_EXTERNAL);
}

// zimg numbers colours as H.273 does, like the media library.
zimg_image_format imageFormat(int width, int height, const VideoColour& colour) {
    zimg_image_format format;
    zimg_image_format_default(&format, ZIMG_API_VERSION);
    format.width = static_cast<unsigned>(width);
    format.height = static_cast<unsigned>(height);
    format.pixel_type = ZIMG_PIXEL_BYTE;
    format.subsample_w = 1;
    format.subsample_h = 1;
    format.color_family = ZIMG_COLOR_YUV;
    format.matrix_coefficients = static_cast<zimg_matrix_coefficients_e>(colour.matrix);
    format.transfer_characteristics = static_cast<zimg_transfer_characteristics_e>(colour.transfer);
    format.color_primaries = static_cast<zimg_color_primaries_e>(colour.primaries);
    format.depth = 8;
    format.pixel_range = ZIMG_RANGE_LIMITED;
    // Where the renderer's scaler puts 4:2:0 chroma: between two rows, at the left column.
    format.chroma_location = ZIMG_CHROMA_LEFT;
    return format;
}

bool oneOf(int value, std::initializer_list<int> allowed) {
    for (int one : allowed)
        if (value == one)
            return true;
    return false;
}

} // namespace

VideoColour outputColourFor(int height) {
    return {AVCOL_PRI_BT709, AVCOL_TRC_BT709,
            height >= hdRows ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M};
}

VideoColour pictureColour(const AVFrame& picture, int storedHeight, const VideoColour& output) {
    VideoColour colour{picture.color_primaries, picture.color_trc, picture.colorspace};
    if (colour.matrix == AVCOL_SPC_UNSPECIFIED || colour.matrix == AVCOL_SPC_RESERVED)
        colour.matrix = storedHeight >= hdRows ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    if (colour.primaries == AVCOL_PRI_UNSPECIFIED || colour.primaries == AVCOL_PRI_RESERVED ||
        colour.primaries == AVCOL_PRI_RESERVED0)
        colour.primaries = output.primaries;
    if (colour.transfer == AVCOL_TRC_UNSPECIFIED || colour.transfer == AVCOL_TRC_RESERVED ||
        colour.transfer == AVCOL_TRC_RESERVED0)
        colour.transfer = output.transfer;
    return colour;
}

bool convertibleColour(const VideoColour& colour) {
    return oneOf(colour.matrix,
                 {AVCOL_SPC_BT709, AVCOL_SPC_BT470BG, AVCOL_SPC_SMPTE170M, AVCOL_SPC_BT2020_NCL}) &&
           oneOf(colour.primaries,
                 {AVCOL_PRI_BT709, AVCOL_PRI_BT470BG, AVCOL_PRI_SMPTE170M, AVCOL_PRI_BT2020}) &&
           oneOf(colour.transfer, {AVCOL_TRC_BT709, AVCOL_TRC_SMPTE170M, AVCOL_TRC_BT2020_10,
                                   AVCOL_TRC_BT2020_12, AVCOL_TRC_IEC61966_2_1});
}

void ColourConversion::GraphDeleter::operator()(zimg_filter_graph* graph) const {
    zimg_filter_graph_free(graph);
}

void ColourConversion::BufferDeleter::operator()(void* buffer) const {
    std::free(buffer);
}

ColourConversion::ColourConversion(int width, int height, const VideoColour& from,
                                   const VideoColour& to) {
    const zimg_image_format source = imageFormat(width, height, from);
    const zimg_image_format target = imageFormat(width, height, to);
    zimg_graph_builder_params parameters;
    zimg_graph_builder_params_default(&parameters, ZIMG_API_VERSION);
    m_graph.reset(zimg_filter_graph_build(&source, &target, &parameters));
    if (!m_graph)
        throwZimgError();
    size_t scratch = 0;
    if (zimg_filter_graph_get_tmp_size(m_graph.get(), &scratch) != ZIMG_ERROR_SUCCESS)
        throwZimgError();
    const size_t rounded = (scratch + scratchAlignment - 1) / scratchAlignment * scratchAlignment;
    m_scratch.reset(std::aligned_alloc(scratchAlignment, rounded > 0 ? rounded : scratchAlignment));
    if (!m_scratch)
        throw MediaError("Couldn’t convert a picture’s colours", AVERROR(ENOMEM));
}

void ColourConversion::convert(const AVFrame& in, AVFrame& out) const {
    zimg_image_buffer_const source{};
    source.version = ZIMG_API_VERSION;
    zimg_image_buffer target{};
    target.version = ZIMG_API_VERSION;
    for (int plane = 0; plane < 3; ++plane) {
        source.plane[plane].data = in.data[plane];
        source.plane[plane].stride = in.linesize[plane];
        source.plane[plane].mask = ZIMG_BUFFER_MAX;
        target.plane[plane].data = out.data[plane];
        target.plane[plane].stride = out.linesize[plane];
        target.plane[plane].mask = ZIMG_BUFFER_MAX;
    }
    if (zimg_filter_graph_process(m_graph.get(), &source, &target, m_scratch.get(), nullptr,
                                  nullptr, nullptr, nullptr) != ZIMG_ERROR_SUCCESS)
        throwZimgError();
}
