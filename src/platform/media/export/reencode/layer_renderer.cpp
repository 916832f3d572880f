// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/layer_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

constexpr double tolerance = 1e-9;
// Quarter turns are copied a square tile at a time, so that the rows read and the rows
// written for a tile all stay in the first-level cache.
constexpr int tileSize = 32;
// Rows start on the widest vector loads an encoder may use.
constexpr int strideAlignment = 64;
// Black in limited-range YUV.
constexpr uint8_t blackLuma = 16;
constexpr uint8_t blackChroma = 128;

bool near0(double value) {
    return std::fabs(value) < tolerance;
}

// A side of the render size in pixels, refused beyond what any encoder takes.
int renderSide(double side) {
    constexpr double largest = 1 << 16;
    if (!(side >= 2 && side <= largest))
        throw MediaError("Couldn’t set up rendering", AVERROR(EINVAL));
    return static_cast<int>(side);
}

int alignedStride(int width) {
    return (width + strideAlignment - 1) / strideAlignment * strideAlignment;
}

int chromaSize(int lumaSize) {
    return (lumaSize + 1) / 2;
}

// The range-named aliases of planar YUV say full range in the format; the scaler wants
// the plain format and the range apart.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
    fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        fullRange = false;
        return format;
    }
}

// The scaler's name for a picture's YCbCr matrix; it matters only when RGB comes in.
int scalerColorspace(int colorspace) {
    switch (colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT;
    }
}

void setOption(SwsContext* scaler, const char* name, int64_t value) {
    checkAv(av_opt_set_int(scaler, name, value, 0), "Couldn’t set up rendering");
}

// How a new output buffer is filled: black all over, luma first.
struct BlackFill {
    std::size_t lumaBytes;
};

AVBufferRef* allocateBlack(void* opaque, std::size_t size) {
    const auto* fill = static_cast<const BlackFill*>(opaque);
    AVBufferRef* buffer = av_buffer_alloc(size);
    if (buffer != nullptr) {
        std::memset(buffer->data, blackLuma, fill->lumaBytes);
        std::memset(buffer->data + fill->lumaBytes, blackChroma, size - fill->lumaBytes);
    }
    return buffer;
}

void freeBlackFill(void* opaque) {
    delete static_cast<BlackFill*>(opaque);
}

struct Plane {
    const uint8_t* data;
    std::ptrdiff_t stride;
    int width;
    int height;
};

// Where output pixel (x, y) of a plane reads: origin + x·across + y·down, with both
// steps in bytes and either possibly negative.
struct PlaneWalk {
    const uint8_t* origin;
    std::ptrdiff_t across;
    std::ptrdiff_t down;
};

PlaneWalk walkOf(const Plane& from, const LayerRenderer::Orientation& orientation) {
    const std::ptrdiff_t columnStep = orientation.reverseColumns ? -1 : 1;
    const std::ptrdiff_t rowStep = orientation.reverseRows ? -from.stride : from.stride;
    const uint8_t* origin = from.data +
                            (orientation.reverseRows ? (from.height - 1) * from.stride : 0) +
                            (orientation.reverseColumns ? from.width - 1 : 0);
    if (orientation.swapAxes)
        return {origin, rowStep, columnStep};
    return {origin, columnStep, rowStep};
}

uint64_t load64(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Swaps the `bits`-wide fields of `low` selected by `mask` with the ones above them in
// `high`: one step of the transpose below.
void exchange(uint64_t& low, uint64_t& high, int bits, uint64_t mask) {
    const uint64_t t = ((low >> bits) ^ high) & mask;
    high ^= t;
    low ^= t << bits;
}

// Eight rows of eight bytes, byte j of word i being row i column j, become their columns.
void transpose8x8(uint64_t (&rows)[8]) {
    static_assert(std::endian::native == std::endian::little);
    // Pairs of rows swap single bytes, then pairs of pairs swap two, then halves swap four.
    constexpr uint64_t masks[] = {0x00ff00ff00ff00ffULL, 0x0000ffff0000ffffULL,
                                  0x00000000ffffffffULL};
#pragma GCC unroll 3
    for (int step = 0; step < 3; ++step) {
        const int span = 1 << step;
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            if ((i & span) == 0)
                exchange(rows[i], rows[i + span], 8 * span, masks[step]);
    }
}

void copyPixels(const PlaneWalk& walk, uint8_t* target, std::ptrdiff_t targetStride, int left,
                int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        const uint8_t* source = walk.origin + y * walk.down + left * walk.across;
        uint8_t* row = target + y * targetStride;
        for (int x = left; x < right; ++x, source += walk.across)
            row[x] = *source;
    }
}

// A quarter turn, eight by eight pixels, a square tile at a time. Output row y is a
// picture column, read eight bytes at a time along the picture's rows.
void copyTurned(const PlaneWalk& walk, uint8_t* target, std::ptrdiff_t targetStride, int width,
                int height) {
    const bool backwards = walk.down < 0;
    const int blockedWidth = width & ~7;
    const int blockedHeight = height & ~7;
    for (int top = 0; top < blockedHeight; top += tileSize) {
        const int bottom = std::min(top + tileSize, blockedHeight);
        for (int left = 0; left < blockedWidth; left += tileSize) {
            const int right = std::min(left + tileSize, blockedWidth);
            for (int y = top; y < bottom; y += 8) {
                // The eight picture columns this block's rows come from, lowest address first.
                const uint8_t* columns = walk.origin + y * walk.down - (backwards ? 7 : 0);
                for (int x = left; x < right; x += 8) {
                    uint64_t rows[8];
                    for (int i = 0; i < 8; ++i) {
                        const uint64_t word = load64(columns + (x + i) * walk.across);
                        rows[i] = backwards ? __builtin_bswap64(word) : word;
                    }
                    transpose8x8(rows);
                    for (int j = 0; j < 8; ++j)
                        std::memcpy(target + (y + j) * targetStride + x, &rows[j], 8);
                }
            }
        }
    }
    copyPixels(walk, target, targetStride, blockedWidth, 0, width, height);
    copyPixels(walk, target, targetStride, 0, blockedHeight, blockedWidth, height);
}

// Copies a plane into the output at `target` (the placement's corner), turned as
// `orientation` says.
void copyPlane(const Plane& from, uint8_t* target, std::ptrdiff_t targetStride,
               const LayerRenderer::Orientation& orientation) {
    const PlaneWalk walk = walkOf(from, orientation);
    if (orientation.swapAxes) {
        copyTurned(walk, target, targetStride, from.height, from.width);
        return;
    }
    for (int y = 0; y < from.height; ++y) {
        const uint8_t* source = walk.origin + y * walk.down;
        uint8_t* row = target + y * targetStride;
        if (walk.across > 0) {
            std::memcpy(row, source, static_cast<std::size_t>(from.width));
            continue;
        }
        // A mirrored row, eight bytes at a time turned end to end.
        int x = 0;
        for (; x + 8 <= from.width; x += 8) {
            const uint64_t word = __builtin_bswap64(load64(source - x - 7));
            std::memcpy(row + x, &word, 8);
        }
        for (; x < from.width; ++x)
            row[x] = source[-x];
    }
}

} // namespace

// A point (x, y) goes to (a·x + c·y, b·x + d·y): with b and c zero only mirrors remain;
// with a and d zero the axes swap, each running backwards where its coefficient is
// negative (b > 0, c < 0 is the clockwise quarter turn).
LayerRenderer::Orientation LayerRenderer::orientationOf(const CGAffineTransform& m) {
    if (near0(m.b) && near0(m.c))
        return {false, m.a < 0, m.d < 0};
    if (near0(m.a) && near0(m.d))
        return {true, m.b < 0, m.c < 0};
    throw MediaError("This orientation can’t be rendered: the picture is turned by an angle "
                     "other than a quarter turn",
                     AVERROR(ENOSYS));
}

LayerRenderer::LayerRenderer(const CGAffineTransform& transform, const CGSize& renderSize,
                             int width, int height, AVPixelFormat format, const VideoColour& output)
    : m_orientation(orientationOf(transform)), m_width(width), m_height(height), m_format(format),
      m_outputColour(output), m_outputWidth(renderSide(renderSize.width)),
      m_outputHeight(renderSide(renderSize.height)) {
    if (width < 1 || height < 1 || av_pix_fmt_desc_get(format) == nullptr)
        throw MediaError("Couldn’t set up rendering", AVERROR(EINVAL));

    const CGRect box = transform.apply(CGRect::make(0, 0, width, height));
    const int left = std::clamp(static_cast<int>(std::lround(box.minX())), 0, m_outputWidth);
    const int top = std::clamp(static_cast<int>(std::lround(box.minY())), 0, m_outputHeight);
    const int right = std::clamp(static_cast<int>(std::lround(box.maxX())), left, m_outputWidth);
    const int bottom = std::clamp(static_cast<int>(std::lround(box.maxY())), top, m_outputHeight);
    m_placement.width = std::min(std::max(right - left, 2), m_outputWidth);
    m_placement.height = std::min(std::max(bottom - top, 2), m_outputHeight);
    // An odd corner would put the picture's colour samples between the frame's: it moves
    // up or left by a pixel instead.
    m_placement.left = std::min(left, m_outputWidth - m_placement.width) & ~1;
    m_placement.top = std::min(top, m_outputHeight - m_placement.height) & ~1;
    m_scaledWidth = m_orientation.swapAxes ? m_placement.height : m_placement.width;
    m_scaledHeight = m_orientation.swapAxes ? m_placement.width : m_placement.height;

    m_lumaStride = alignedStride(m_outputWidth);
    m_chromaStride = alignedStride(chromaSize(m_outputWidth));
    m_lumaBytes = static_cast<std::size_t>(m_lumaStride) * m_outputHeight;
    m_chromaBytes = static_cast<std::size_t>(m_chromaStride) * chromaSize(m_outputHeight);
    auto fill = std::make_unique<BlackFill>(BlackFill{m_lumaBytes});
    m_outputPool.reset(
        av_buffer_pool_init2(m_lumaBytes + 2 * m_chromaBytes + AV_INPUT_BUFFER_PADDING_SIZE,
                             fill.get(), allocateBlack, freeBlackFill));
    if (!m_outputPool)
        throw MediaError("Couldn’t set up rendering", AVERROR(ENOMEM));
    fill.release();
}

void LayerRenderer::prepareScaler(bool fullRange, int colorspace, bool oneField) {
    if (m_scaler && fullRange == m_scalerFullRange && colorspace == m_scalerColorspace &&
        oneField == m_scalerOneField)
        return;
    m_scaler.reset(sws_alloc_context());
    if (!m_scaler)
        throw MediaError("Couldn’t set up rendering", AVERROR(ENOMEM));
    bool namedFullRange = false;
    const AVPixelFormat format = plainFormat(m_format, namedFullRange);
    SwsContext* scaler = m_scaler.get();
    setOption(scaler, "srcw", m_width);
    setOption(scaler, "srch", oneField ? m_height / 2 : m_height);
    setOption(scaler, "src_format", format);
    setOption(scaler, "src_range", fullRange ? 1 : 0);
    setOption(scaler, "dstw", m_scaledWidth);
    setOption(scaler, "dsth", m_scaledHeight);
    setOption(scaler, "dst_format", AV_PIX_FMT_YUV420P);
    setOption(scaler, "dst_range", 0);
    setOption(scaler, "sws_flags", SWS_BICUBIC);
    // 4:2:0 chroma sits between two rows, as MPEG video has it.
    if (format == AV_PIX_FMT_YUV420P)
        setOption(scaler, "src_v_chr_pos", 128);
    setOption(scaler, "dst_v_chr_pos", 128);
    // As many threads as cores: a frame scales in slices side by side.
    setOption(scaler, "threads", 0);
    checkAv(sws_init_context(scaler, nullptr, nullptr), "Couldn’t set up rendering");
    const int* coefficients = sws_getCoefficients(scalerColorspace(colorspace));
    if (sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, coefficients, 0, 0,
                                 1 << 16, 1 << 16) < 0)
        throw MediaError("Couldn’t set up rendering", AVERROR(ENOSYS));
    m_scalerFullRange = fullRange;
    m_scalerColorspace = colorspace;
    m_scalerOneField = oneField;

    if (!m_scaledFrame) {
        m_scaledFrame = makeFrame();
        m_scaledFrame->format = AV_PIX_FMT_YUV420P;
        m_scaledFrame->width = m_scaledWidth;
        m_scaledFrame->height = m_scaledHeight;
        checkAv(av_frame_get_buffer(m_scaledFrame.get(), 0), "Couldn’t set up rendering");
    }
}

const AVFrame* LayerRenderer::scaled(const AVFrame* picture) {
    bool fullRange = false;
    const AVPixelFormat format = plainFormat(m_format, fullRange);
    fullRange = fullRange || picture->color_range == AVCOL_RANGE_JPEG;
    // An interlaced picture holds two moments, one per field: woven into one progressive
    // frame, anything that moves would show combs. The field shown first is taken alone and
    // scaled to the whole height, its rows read two apart.
    const bool oneField = picture->interlaced_frame != 0 && m_height >= 4;
    if (format == AV_PIX_FMT_YUV420P && !fullRange && !oneField && m_width == m_scaledWidth &&
        m_height == m_scaledHeight)
        return picture;
    prepareScaler(fullRange, picture->colorspace, oneField);
    if (!oneField) {
        checkAv(sws_scale_frame(m_scaler.get(), m_scaledFrame.get(), picture),
                "Couldn’t render a frame");
        return m_scaledFrame.get();
    }
    Frame field(av_frame_clone(picture));
    if (!field)
        throw MediaError("Couldn’t render a frame", AVERROR(ENOMEM));
    field->height = m_height / 2;
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && field->data[plane] != nullptr; ++plane) {
        if (!picture->top_field_first)
            field->data[plane] += field->linesize[plane];
        field->linesize[plane] *= 2;
    }
    checkAv(sws_scale_frame(m_scaler.get(), m_scaledFrame.get(), field.get()),
            "Couldn’t render a frame");
    return m_scaledFrame.get();
}

namespace {

// zimg reads and writes planes that start and step on 32-byte boundaries.
bool zimgAligned(const AVFrame* frame) {
    for (int plane = 0; plane < 3; ++plane)
        if (reinterpret_cast<uintptr_t>(frame->data[plane]) % 32 != 0 ||
            frame->linesize[plane] % 32 != 0)
            return false;
    return true;
}

Frame yuv420pFrame(int width, int height) {
    Frame frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    checkAv(av_frame_get_buffer(frame.get(), 64), "Couldn’t set up rendering");
    return frame;
}

} // namespace

const AVFrame* LayerRenderer::inOutputColour(const AVFrame* scaled, const AVFrame* picture) {
    const VideoColour colour = pictureColour(*picture, m_height, m_outputColour);
    if (colour == m_outputColour || !convertibleColour(colour) ||
        !convertibleColour(m_outputColour))
        return scaled;
    if (!m_conversion || colour != m_conversionFrom) {
        m_conversion.emplace(m_scaledWidth, m_scaledHeight, colour, m_outputColour);
        m_conversionFrom = colour;
        if (!m_convertedFrame)
            m_convertedFrame = yuv420pFrame(m_scaledWidth, m_scaledHeight);
    }
    if (!zimgAligned(scaled)) {
        if (!m_alignedFrame)
            m_alignedFrame = yuv420pFrame(m_scaledWidth, m_scaledHeight);
        checkAv(av_frame_copy(m_alignedFrame.get(), scaled), "Couldn’t render a frame");
        scaled = m_alignedFrame.get();
    }
    m_conversion->convert(*scaled, *m_convertedFrame);
    return m_convertedFrame.get();
}

Frame LayerRenderer::render(const AVFrame* picture) {
    if (picture->width != m_width || picture->height != m_height || picture->format != m_format)
        throw MediaError("Couldn’t render a frame", AVERROR(EINVAL));
    const AVFrame* source = inOutputColour(scaled(picture), picture);

    Frame output = makeFrame();
    checkAv(av_frame_copy_props(output.get(), picture), "Couldn’t render a frame");
    output->buf[0] = av_buffer_pool_get(m_outputPool.get());
    if (output->buf[0] == nullptr)
        throw MediaError("Couldn’t render a frame", AVERROR(ENOMEM));
    output->format = AV_PIX_FMT_YUV420P;
    output->width = m_outputWidth;
    output->height = m_outputHeight;
    output->color_range = AVCOL_RANGE_MPEG;
    output->interlaced_frame = 0;
    output->top_field_first = 0;
    output->color_primaries = static_cast<AVColorPrimaries>(m_outputColour.primaries);
    output->color_trc = static_cast<AVColorTransferCharacteristic>(m_outputColour.transfer);
    output->colorspace = static_cast<AVColorSpace>(m_outputColour.matrix);
    // The frame is drawn in square pixels, whatever the picture's were.
    output->sample_aspect_ratio = {1, 1};
    output->data[0] = output->buf[0]->data;
    output->data[1] = output->data[0] + m_lumaBytes;
    output->data[2] = output->data[1] + m_chromaBytes;
    output->linesize[0] = m_lumaStride;
    output->linesize[1] = m_chromaStride;
    output->linesize[2] = m_chromaStride;

    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const Plane from{source->data[plane], source->linesize[plane],
                         shift ? chromaSize(m_scaledWidth) : m_scaledWidth,
                         shift ? chromaSize(m_scaledHeight) : m_scaledHeight};
        uint8_t* target =
            output->data[plane] +
            static_cast<std::ptrdiff_t>(m_placement.top >> shift) * output->linesize[plane] +
            (m_placement.left >> shift);
        copyPlane(from, target, output->linesize[plane], m_orientation);
    }
    return output;
}
