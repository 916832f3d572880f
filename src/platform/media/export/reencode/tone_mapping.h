// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/export/reencode/colour_conversion.h"
#include "platform/media/export/reencode/tone_curve.h"
#include "platform/media/export/reencode/zimg_graph.h"

#include <cstddef>
#include <memory>

// HDR reference white (BT.2408): the light of diffuse white in PQ and HLG video, shown as
// white (100 %) in standard dynamic range.
constexpr double hdrReferenceWhite = 203;
// The light of HLG's signal peak: zimg shows HLG on BT.2100's nominal 1000 cd/m² display.
constexpr double hlgNominalPeak = 1000;

// Shows high dynamic range pictures (PQ or HLG) in standard dynamic range: zimg turns the
// picture into linear light in BT.2020 primaries, with HDR reference white at 1; each pixel
// is scaled by the tone curve of its brightest channel (max-RGB, so that hue and
// saturation stay and no channel passes the peak), brought into BT.709 primaries and, where
// it falls outside them, desaturated towards its own luminance until it fits (hue and
// luminance kept, never a channel clipped on its own); zimg then writes it in the SDR
// colour. Diffuse white is shown as SDR white and the source's peak rolls off into it.
class ToneMapping {
public:
    // 10-bit limited-range yuv420p pictures of this size come in, in `from` (PQ or HLG, the
    // brightest `sourcePeak` cd/m²); 8-bit ones in `to` come out. Throws MediaError.
    ToneMapping(int width, int height, const VideoColour& from, double sourcePeak,
                const VideoColour& to);

    // `in` yuv420p10le, `out` yuv420p, both of this size with planes that start and step on
    // 32-byte boundaries.
    void convert(const AVFrame& in, AVFrame& out);

    // The per-pixel step on linear BT.2020 light (white 1) into linear BT.709 light in
    // [0, 1]: the curve, the primaries and the fit.
    static void mapPixel(const ToneCurve& curve, float& red, float& green, float& blue);

private:
    int m_width;
    int m_height;
    ToneCurve m_curve;
    ZimgGraph m_toLinear;
    ZimgGraph m_toOutput;
    std::unique_ptr<void, AlignedFree> m_light; // three float planes
    std::ptrdiff_t m_lightStride = 0;
};
