// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/export/reencode/colour_conversion.h"
#include "platform/media/export/reencode/light_tables.h"
#include "platform/media/export/reencode/tone_curve.h"
#include "platform/media/export/reencode/zimg_graph.h"

#include <cstddef>
#include <memory>

// HDR reference white (BT.2408): the light of diffuse white in PQ and HLG video, shown as
// white (100 %) in standard dynamic range.
constexpr double hdrReferenceWhite = 203;
// The light of HLG's signal peak: HLG is shown as on BT.2100's nominal 1000 cd/m² display
// (as zimg shows it).
constexpr double hlgNominalPeak = 1000;

// Shows high dynamic range pictures (PQ or HLG) in standard dynamic range: the picture in
// linear light in BT.2020 primaries, with HDR reference white at 1; each pixel scaled by the
// tone curve of its brightest channel (max-RGB, so that hue and saturation stay and no
// channel passes the peak), brought into BT.709 primaries and, where it falls outside them,
// desaturated towards its own luminance until it fits (hue and luminance kept, never a
// channel clipped on its own); then written in the SDR colour. Diffuse white is shown as SDR
// white and the source's peak rolls off into it.
// zimg does the matrices and the chroma; the transfers are read from tables, since pow()
// on every channel would cost more than the rest together. Only BT.2020 pictures, which HDR
// video is, take that way; others are brought into linear BT.2020 by zimg itself.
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
    // How a pixel's light comes out of what zimg gives.
    enum class Decoding { FromPq, FromHlg, Linear };

    void mapRow(float* red, float* green, float* blue) const;

    int m_width;
    int m_height;
    Decoding m_decoding;
    ToneCurve m_curve;
    ZimgGraph m_toRgb;
    ZimgGraph m_toOutput;
    SignalTable m_lightOfSignal; // PQ: light; HLG: scene light, both in white's units
    OctaveTable m_hlgSystemGain; // HLG: display over scene light, by scene luminance
    OctaveTable m_gamma;         // linear light to the BT.709 (BT.1886) signal
    std::unique_ptr<void, AlignedFree> m_light; // three float planes
    std::ptrdiff_t m_lightStride = 0;
};
