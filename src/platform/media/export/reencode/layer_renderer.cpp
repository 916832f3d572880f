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
// Black in limited-range YUV, at 8 bits (10-bit black is four times these).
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

AVPixelFormat formatOfDepth(int depth) {
    return depth > 8 ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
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
    bool wide; // two bytes a sample, 10 bits in each
};

void fillSamples(uint8_t* data, std::size_t bytes, uint8_t black, bool wide) {
    if (!wide) {
        std::memset(data, black, bytes);
        return;
    }
    const uint16_t sample = static_cast<uint16_t>(black << 2);
    for (std::size_t at = 0; at + 2 <= bytes; at += 2)
        std::memcpy(data + at, &sample, 2);
}

AVBufferRef* allocateBlack(void* opaque, std::size_t size) {
    const auto* fill = static_cast<const BlackFill*>(opaque);
    AVBufferRef* buffer = av_buffer_alloc(size);
    if (buffer != nullptr) {
        fillSamples(buffer->data, fill->lumaBytes, blackLuma, fill->wide);
        fillSamples(buffer->data + fill->lumaBytes, size - fill->lumaBytes, blackChroma,
                    fill->wide);
    }
    return buffer;
}

void freeBlackFill(void* opaque) {
    delete static_cast<BlackFill*>(opaque);
}

struct Plane {
    const uint8_t* data;
    std::ptrdiff_t stride;
    int width; // in samples
    int height;
    int sampleBytes; // 1, or 2 for 10 bits
};

// Where output pixel (x, y) of a plane reads: origin + x·across + y·down, with both
// steps in bytes and either possibly negative.
struct PlaneWalk {
    const uint8_t* origin;
    std::ptrdiff_t across;
    std::ptrdiff_t down;
};

PlaneWalk walkOf(const Plane& from, const LayerRenderer::Orientation& orientation) {
    const std::ptrdiff_t columnStep =
        orientation.reverseColumns ? -from.sampleBytes : from.sampleBytes;
    const std::ptrdiff_t rowStep = orientation.reverseRows ? -from.stride : from.stride;
    const uint8_t* origin = from.data +
                            (orientation.reverseRows ? (from.height - 1) * from.stride : 0) +
                            (orientation.reverseColumns ? (from.width - 1) * from.sampleBytes : 0);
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

template <typename Sample>
void copyPixels(const PlaneWalk& walk, uint8_t* target, std::ptrdiff_t targetStride, int left,
                int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        const uint8_t* source = walk.origin + y * walk.down + left * walk.across;
        uint8_t* row = target + y * targetStride;
        for (int x = left; x < right; ++x, source += walk.across)
            std::memcpy(row + x * sizeof(Sample), source, sizeof(Sample));
    }
}

// Any orientation of 10-bit samples, a square tile at a time: rarer than 8-bit pictures and
// encoded far more slowly, they take the plain copy.
void copyWideTiles(const PlaneWalk& walk, uint8_t* target, std::ptrdiff_t targetStride, int width,
                   int height) {
    for (int top = 0; top < height; top += tileSize)
        for (int left = 0; left < width; left += tileSize)
            copyPixels<uint16_t>(walk, target, targetStride, left, top,
                                 std::min(left + tileSize, width),
                                 std::min(top + tileSize, height));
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
    copyPixels<uint8_t>(walk, target, targetStride, blockedWidth, 0, width, height);
    copyPixels<uint8_t>(walk, target, targetStride, 0, blockedHeight, blockedWidth, height);
}

// Copies a plane into the output at `target` (the placement's corner), turned as
// `orientation` says.
void copyPlane(const Plane& from, uint8_t* target, std::ptrdiff_t targetStride,
               const LayerRenderer::Orientation& orientation) {
    const PlaneWalk walk = walkOf(from, orientation);
    if (from.sampleBytes == 2) {
        if (orientation.swapAxes)
            copyWideTiles(walk, target, targetStride, from.height, from.width);
        else if (walk.across > 0)
            for (int y = 0; y < from.height; ++y)
                std::memcpy(target + y * targetStride, walk.origin + y * walk.down,
                            static_cast<std::size_t>(from.width) * 2);
        else
            copyWideTiles(walk, target, targetStride, from.width, from.height);
        return;
    }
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
                             int width, int height, AVPixelFormat format,
                             const RenderTarget& target)
    : m_orientation(orientationOf(transform)), m_width(width), m_height(height), m_format(format),
      m_target(target), m_outputFormat(formatOfDepth(target.depth)),
      m_outputWidth(renderSide(renderSize.width)), m_outputHeight(renderSide(renderSize.height)) {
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

    const int sampleBytes = target.depth > 8 ? 2 : 1;
    m_lumaStride = alignedStride(m_outputWidth * sampleBytes);
    m_chromaStride = alignedStride(chromaSize(m_outputWidth) * sampleBytes);
    m_lumaBytes = static_cast<std::size_t>(m_lumaStride) * m_outputHeight;
    m_chromaBytes = static_cast<std::size_t>(m_chromaStride) * chromaSize(m_outputHeight);
    auto fill = std::make_unique<BlackFill>(BlackFill{m_lumaBytes, sampleBytes == 2});
    m_outputPool.reset(
        av_buffer_pool_init2(m_lumaBytes + 2 * m_chromaBytes + AV_INPUT_BUFFER_PADDING_SIZE,
                             fill.get(), allocateBlack, freeBlackFill));
    if (!m_outputPool)
        throw MediaError("Couldn’t set up rendering", AVERROR(ENOMEM));
    fill.release();
}

void LayerRenderer::prepareScaler(bool fullRange, int colorspace, bool oneField, int depth) {
    if (m_scaler && fullRange == m_scalerFullRange && colorspace == m_scalerColorspace &&
        oneField == m_scalerOneField && depth == m_scalerDepth)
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
    setOption(scaler, "dst_format", formatOfDepth(depth));
    setOption(scaler, "dst_range", 0);
    setOption(scaler, "sws_flags", SWS_BICUBIC);
    // 4:2:0 chroma sits between two rows, as MPEG video has it.
    if (const AVPixFmtDescriptor* source = av_pix_fmt_desc_get(format);
        source->log2_chroma_w == 1 && source->log2_chroma_h == 1)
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
    m_scalerDepth = depth;

    if (!m_scaledFrame || m_scaledFrame->format != formatOfDepth(depth)) {
        m_scaledFrame = makeFrame();
        m_scaledFrame->format = formatOfDepth(depth);
        m_scaledFrame->width = m_scaledWidth;
        m_scaledFrame->height = m_scaledHeight;
        checkAv(av_frame_get_buffer(m_scaledFrame.get(), 0), "Couldn’t set up rendering");
    }
}

const AVFrame* LayerRenderer::scaled(const AVFrame* picture, int depth) {
    bool fullRange = false;
    const AVPixelFormat format = plainFormat(m_format, fullRange);
    fullRange = fullRange || picture->color_range == AVCOL_RANGE_JPEG;
    // An interlaced picture holds two moments, one per field: woven into one progressive
    // frame, anything that moves would show combs. The field shown first is taken alone and
    // scaled to the whole height, its rows read two apart.
    const bool oneField = picture->interlaced_frame != 0 && m_height >= 4;
    if (format == formatOfDepth(depth) && !fullRange && !oneField && m_width == m_scaledWidth &&
        m_height == m_scaledHeight)
        return picture;
    prepareScaler(fullRange, picture->colorspace, oneField, depth);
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

Frame frameOf(AVPixelFormat format, int width, int height) {
    Frame frame = makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    checkAv(av_frame_get_buffer(frame.get(), 64), "Couldn’t set up rendering");
    return frame;
}

} // namespace

const AVFrame* LayerRenderer::inOutputColour(const AVFrame* scaled, const VideoColour& colour) {
    const VideoColour& output = m_target.colour;
    const bool toneMapped = hdrTransfer(colour.transfer) && !hdrTransfer(output.transfer);
    if (!toneMapped && (colour == output || !convertibleColour(colour, output)))
        return scaled;
    if (colour != m_conversionFrom || (!m_conversion && !m_toneMapping)) {
        m_conversion.reset();
        m_toneMapping.reset();
        if (toneMapped)
            m_toneMapping.emplace(m_scaledWidth, m_scaledHeight, colour, m_target.hdrPeak, output);
        else
            m_conversion.emplace(m_scaledWidth, m_scaledHeight, colour, output, m_target.depth);
        m_conversionFrom = colour;
        if (!m_convertedFrame)
            m_convertedFrame = frameOf(m_outputFormat, m_scaledWidth, m_scaledHeight);
    }
    if (!zimgAligned(scaled)) {
        if (!m_alignedFrame || m_alignedFrame->format != scaled->format)
            m_alignedFrame =
                frameOf(static_cast<AVPixelFormat>(scaled->format), m_scaledWidth, m_scaledHeight);
        checkAv(av_frame_copy(m_alignedFrame.get(), scaled), "Couldn’t render a frame");
        scaled = m_alignedFrame.get();
    }
    if (m_toneMapping)
        m_toneMapping->convert(*scaled, *m_convertedFrame);
    else
        m_conversion->convert(*scaled, *m_convertedFrame);
    return m_convertedFrame.get();
}

Frame LayerRenderer::render(const AVFrame* picture) {
    if (picture->width != m_width || picture->height != m_height || picture->format != m_format)
        throw MediaError("Couldn’t render a frame", AVERROR(EINVAL));
    const VideoColour colour = pictureColour(*picture, m_height, m_target.colour);
    // HDR pictures are scaled at 10 bits also where they end up in 8: their light is spread
    // over a wider range, which 8 bits would band before the tone-mapping.
    const int depth = hdrTransfer(colour.transfer) ? 10 : m_target.depth;
    const AVFrame* source = inOutputColour(scaled(picture, depth), colour);
    if (source->format != m_outputFormat)
        throw MediaError("Couldn’t render a frame: its colours can’t be converted",
                         AVERROR(ENOSYS));

    Frame output = makeFrame();
    checkAv(av_frame_copy_props(output.get(), picture), "Couldn’t render a frame");
    output->buf[0] = av_buffer_pool_get(m_outputPool.get());
    if (output->buf[0] == nullptr)
        throw MediaError("Couldn’t render a frame", AVERROR(ENOMEM));
    output->format = m_outputFormat;
    output->width = m_outputWidth;
    output->height = m_outputHeight;
    output->color_range = AVCOL_RANGE_MPEG;
    output->interlaced_frame = 0;
    output->top_field_first = 0;
    output->color_primaries = static_cast<AVColorPrimaries>(m_target.colour.primaries);
    output->color_trc = static_cast<AVColorTransferCharacteristic>(m_target.colour.transfer);
    output->colorspace = static_cast<AVColorSpace>(m_target.colour.matrix);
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
                         shift ? chromaSize(m_scaledHeight) : m_scaledHeight,
                         m_target.depth > 8 ? 2 : 1};
        uint8_t* target =
            output->data[plane] +
            static_cast<std::ptrdiff_t>(m_placement.top >> shift) * output->linesize[plane] +
            (m_placement.left >> shift) * (m_target.depth > 8 ? 2 : 1);
        copyPlane(from, target, output->linesize[plane], m_orientation);
    }
    return output;
}
