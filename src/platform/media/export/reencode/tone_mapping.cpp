// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/tone_mapping.h"

#include "platform/media/av/media_error.h"

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Linear BT.2020 RGB into linear BT.709 RGB (BT.2087's matrix inverted; each row sums to 1,
// so white stays white).
constexpr float bt2020To709[3][3] = {{1.660491f, -0.587641f, -0.072850f},
                                     {-0.124550f, 1.132900f, -0.008349f},
                                     {-0.018151f, -0.100579f, 1.118730f}};
// BT.709's luminance weights.
constexpr float lumaRed = 0.2126f, lumaGreen = 0.7152f, lumaBlue = 0.0722f;

std::ptrdiff_t floatStride(int width) {
    return (static_cast<std::ptrdiff_t>(width) * sizeof(float) + 63) / 64 * 64;
}

} // namespace

ToneMapping::ToneMapping(int width, int height, const VideoColour& from, double sourcePeak,
                         const VideoColour& to)
    : m_width(width), m_height(height), m_curve(sourcePeak, hdrReferenceWhite),
      m_toLinear(yuv420Format(width, height, from, 10),
                 linearRgbFormat(width, height, AVCOL_PRI_BT2020), hdrReferenceWhite),
      m_toOutput(linearRgbFormat(width, height, AVCOL_PRI_BT709),
                 yuv420Format(width, height, to, 8), hdrReferenceWhite),
      m_lightStride(floatStride(width)) {
    m_curve.tabulate(hdrReferenceWhite);
    m_light = alignedBuffer(static_cast<std::size_t>(m_lightStride) * height * 3);
}

void ToneMapping::mapPixel(const ToneCurve& curve, float& red, float& green, float& blue) {
    const float brightest = std::max({red, green, blue});
    const float gain = curve.gain(brightest);
    const float r = red * gain, g = green * gain, b = blue * gain;
    float out[3];
    for (int row = 0; row < 3; ++row)
        out[row] = bt2020To709[row][0] * r + bt2020To709[row][1] * g + bt2020To709[row][2] * b;
    // The matrix keeps luminance: a colour outside BT.709 is moved towards the grey of its
    // own luminance, just far enough that its lowest channel is 0 and its highest 1.
    const float luminance =
        std::clamp(lumaRed * out[0] + lumaGreen * out[1] + lumaBlue * out[2], 0.0f, 1.0f);
    const float lowest = std::min({out[0], out[1], out[2]});
    const float highest = std::max({out[0], out[1], out[2]});
    float keep = 1;
    if (lowest < 0)
        keep = std::min(keep, luminance / (luminance - lowest));
    if (highest > 1)
        keep = std::min(keep, (1 - luminance) / (highest - luminance));
    for (float& channel : out)
        channel = std::clamp(luminance + (channel - luminance) * keep, 0.0f, 1.0f);
    red = out[0];
    green = out[1];
    blue = out[2];
}

void ToneMapping::convert(const AVFrame& in, AVFrame& out) {
    if (in.width != m_width || in.height != m_height || in.format != AV_PIX_FMT_YUV420P10LE ||
        out.width != m_width || out.height != m_height || out.format != AV_PIX_FMT_YUV420P)
        throw MediaError("Couldn’t convert a picture’s colours", AVERROR(EINVAL));
    auto* light = static_cast<unsigned char*>(m_light.get());
    const std::size_t planeBytes = static_cast<std::size_t>(m_lightStride) * m_height;
    void* planes[3] = {light, light + planeBytes, light + 2 * planeBytes};
    const std::ptrdiff_t strides[3] = {m_lightStride, m_lightStride, m_lightStride};

    const void* source[3] = {in.data[0], in.data[1], in.data[2]};
    const std::ptrdiff_t sourceStrides[3] = {in.linesize[0], in.linesize[1], in.linesize[2]};
    m_toLinear.process(source, sourceStrides, planes, strides);
    for (int y = 0; y < m_height; ++y) {
        const std::ptrdiff_t offset = y * m_lightStride;
        auto* red = reinterpret_cast<float*>(static_cast<unsigned char*>(planes[0]) + offset);
        auto* green = reinterpret_cast<float*>(static_cast<unsigned char*>(planes[1]) + offset);
        auto* blue = reinterpret_cast<float*>(static_cast<unsigned char*>(planes[2]) + offset);
        for (int x = 0; x < m_width; ++x)
            mapPixel(m_curve, red[x], green[x], blue[x]);
    }
    const void* mapped[3] = {planes[0], planes[1], planes[2]};
    void* target[3] = {out.data[0], out.data[1], out.data[2]};
    const std::ptrdiff_t targetStrides[3] = {out.linesize[0], out.linesize[1], out.linesize[2]};
    m_toOutput.process(mapped, strides, target, targetStrides);
}
