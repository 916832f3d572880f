// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/tone_mapping.h"

#include "platform/media/av/media_error.h"
#include "platform/media/export/reencode/reencode_codecs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>
#include <vector>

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
// BT.709's luminance weights, and BT.2020's.
constexpr float luma709[3] = {0.2126f, 0.7152f, 0.0722f};
constexpr float luma2020[3] = {0.2627f, 0.6780f, 0.0593f};

// Steps of the signal tables: the PQ curve is steep at the top, so it takes more.
// HLG's curve goes on beyond a signal of 1, where saturated colours reach; PQ's ends at
// 10000 cd/m².
constexpr int pqSteps = 8192;
constexpr int hlgSteps = 6144;
constexpr double hlgTop = 1.5;
// Light from 2^-24 of white up: below, nothing an 8-bit signal shows.
constexpr int lowestOctave = -24;

// BT.2100's HLG: the inverse OETF (signal to scene light in [0, 1]) and the system gamma
// of its nominal display.
constexpr double hlgA = 0.17883277, hlgB = 0.28466892, hlgC = 0.55991073;
constexpr double hlgSystemGamma = 1.2;
// BT.1886 with a black of 0: what zimg takes BT.709's transfer to be on a display.
constexpr double bt1886Gamma = 2.4;

double hlgSceneLight(double signal) {
    return signal <= 0.5 ? signal * signal / 3 : (std::exp((signal - hlgC) / hlgA) + hlgB) / 12;
}

// The pixel loop runs on up to this many threads, each on a band of at least 64 rows: its
// few nanoseconds a pixel would otherwise make the renderer the slowest stage at 1080p.
constexpr int mostBands = 8;
constexpr int leastBandRows = 64;

// The curve, the primaries and the fit on one pixel, inlined into the row loop.
[[gnu::always_inline]] inline void mapLight(const ToneCurve& curve, float& red, float& green,
                                            float& blue) {
    const float brightest = std::max({red, green, blue});
    const float gain = curve.gain(brightest);
    const float r = red * gain, g = green * gain, b = blue * gain;
    float out[3];
    for (int row = 0; row < 3; ++row)
        out[row] = bt2020To709[row][0] * r + bt2020To709[row][1] * g + bt2020To709[row][2] * b;
    // The matrix keeps luminance: a colour outside BT.709 is moved towards the grey of its
    // own luminance, just far enough that its lowest channel is 0 and its highest 1.
    const float luminance =
        std::clamp(luma709[0] * out[0] + luma709[1] * out[1] + luma709[2] * out[2], 0.0f, 1.0f);
    const float lowest = std::min({out[0], out[1], out[2]});
    const float highest = std::max({out[0], out[1], out[2]});
    // Selects rather than branches: which pixels need it is anyone's guess.
    const float towardsBlack = lowest < 0 ? luminance / (luminance - lowest) : 1.0f;
    const float towardsWhite = highest > 1 ? (1 - luminance) / (highest - luminance) : 1.0f;
    const float keep = std::min(towardsBlack, towardsWhite);
    for (float& channel : out)
        channel = std::clamp(luminance + (channel - luminance) * keep, 0.0f, 1.0f);
    red = out[0];
    green = out[1];
    blue = out[2];
}

std::ptrdiff_t floatStride(int width) {
    return (static_cast<std::ptrdiff_t>(width) * sizeof(float) + 63) / 64 * 64;
}

} // namespace

ToneMapping::ToneMapping(int width, int height, const VideoColour& from, double sourcePeak,
                         const VideoColour& to)
    : m_width(width), m_height(height),
      m_decoding(from.primaries != AVCOL_PRI_BT2020     ? Decoding::Linear
                 : from.transfer == AVCOL_TRC_SMPTE2084 ? Decoding::FromPq
                                                        : Decoding::FromHlg),
      m_curve(sourcePeak, hdrReferenceWhite),
      m_toRgb(yuv420Format(width, height, from, 10),
              floatRgbFormat(width, height,
                             m_decoding == Decoding::Linear ? AVCOL_TRC_LINEAR : from.transfer,
                             AVCOL_PRI_BT2020),
              hdrReferenceWhite),
      m_toOutput(floatRgbFormat(width, height, to.transfer, AVCOL_PRI_BT709),
                 yuv420Format(width, height, to, 8)),
      m_lightOfSignal(
          m_decoding == Decoding::FromPq
              ? SignalTable([](double s) { return lightFromPq(s) / hdrReferenceWhite; }, pqSteps)
              : SignalTable(hlgSceneLight, hlgSteps, hlgTop)),
      m_hlgSystemGain(
          [](double scene) {
              return hlgNominalPeak / hdrReferenceWhite * std::pow(scene, hlgSystemGamma - 1);
          },
          lowestOctave, 0, 0),
      m_gamma([](double linear) { return std::pow(linear, 1 / bt1886Gamma); }, lowestOctave, 0, 0),
      m_lightStride(floatStride(width)) {
    m_curve.tabulate(hdrReferenceWhite);
    m_light = alignedBuffer(static_cast<std::size_t>(m_lightStride) * height * 3);
}

void ToneMapping::mapPixel(const ToneCurve& curve, float& red, float& green, float& blue) {
    mapLight(curve, red, green, blue);
}

void ToneMapping::mapRow(float* red, float* green, float* blue) const {
    for (int x = 0; x < m_width; ++x) {
        float r = red[x], g = green[x], b = blue[x];
        if (m_decoding != Decoding::Linear) {
            r = m_lightOfSignal(r);
            g = m_lightOfSignal(g);
            b = m_lightOfSignal(b);
        }
        if (m_decoding == Decoding::FromHlg) {
            const float gain = m_hlgSystemGain(luma2020[0] * r + luma2020[1] * g + luma2020[2] * b);
            r *= gain;
            g *= gain;
            b *= gain;
        }
        mapLight(m_curve, r, g, b);
        red[x] = m_gamma(r);
        green[x] = m_gamma(g);
        blue[x] = m_gamma(b);
    }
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
    m_toRgb.process(source, sourceStrides, planes, strides);
    auto mapRows = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            const std::ptrdiff_t offset = y * m_lightStride;
            mapRow(reinterpret_cast<float*>(static_cast<unsigned char*>(planes[0]) + offset),
                   reinterpret_cast<float*>(static_cast<unsigned char*>(planes[1]) + offset),
                   reinterpret_cast<float*>(static_cast<unsigned char*>(planes[2]) + offset));
        }
    };
    const int bands =
        std::clamp(std::min(usableProcessors(), m_height / leastBandRows), 1, mostBands);
    {
        std::vector<std::jthread> others;
        for (int band = 1; band < bands; ++band)
            others.emplace_back(mapRows, m_height * band / bands, m_height * (band + 1) / bands);
        mapRows(0, m_height / bands);
    }
    const void* mapped[3] = {planes[0], planes[1], planes[2]};
    void* target[3] = {out.data[0], out.data[1], out.data[2]};
    const std::ptrdiff_t targetStrides[3] = {out.linesize[0], out.linesize[1], out.linesize[2]};
    m_toOutput.process(mapped, strides, target, targetStrides);
}
