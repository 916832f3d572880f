// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/tone_mapping.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr VideoColour pq{AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL};
constexpr VideoColour hlg{AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_BT2020_NCL};
constexpr VideoColour hd{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709};

float luminance709(const float (&rgb)[3]) {
    return 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2];
}

float luminance2020(const float (&rgb)[3]) {
    return 0.2627f * rgb[0] + 0.6780f * rgb[1] + 0.0593f * rgb[2];
}

// Linear light, HDR reference white at 1. Colours BT.709 can show keep their luminance,
// hue and the ratios of their channels; saturated BT.2020 ones outside it are desaturated,
// their luminance kept, never a channel clipped alone.
TEST(ToneMapping, APixelKeepsItsHueAndLuminanceAndFitsBt709) {
    ToneCurve curve(1000, hdrReferenceWhite);
    curve.tabulate(hdrReferenceWhite);
    struct Case {
        const char* what;
        float in[3];
        float luminance; // expected in BT.709's weights; < 0: not checked
    };
    const Case cases[] = {
        {"mid grey", {0.128f, 0.128f, 0.128f}, 0.128f},
        {"BT.709 red, dim", {0.0627f, 0.0069f, 0.0016f}, -1},
        {"BT.2020 green, dim", {0, 0.3f, 0}, 0.3f * 0.6780f},
        {"BT.2020 blue, dim", {0, 0, 0.3f}, 0.3f * 0.0593f},
        {"peak white", {4.926f, 4.926f, 4.926f}, 1},
        {"far beyond the peak", {40, 40, 40}, 1},
        {"bright BT.2020 red", {3, 0.1f, 0.1f}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float out[3] = {c.in[0], c.in[1], c.in[2]};
        ToneMapping::mapPixel(curve, out[0], out[1], out[2]);
        for (float channel : out) {
            EXPECT_GE(channel, 0);
            EXPECT_LE(channel, 1);
        }
        if (c.luminance >= 0) {
            EXPECT_NEAR(luminance709(out), c.luminance, c.luminance * 0.01f + 1e-4f);
        }
        // The brightest channel of the input stays the brightest.
        const int brightest = static_cast<int>(std::max_element(c.in, c.in + 3) - c.in);
        EXPECT_NEAR(out[brightest], *std::max_element(out, out + 3), 1e-5f);
    }
    // A colour inside BT.709 below the knee comes out as it went in, in BT.709's terms.
    float red[3] = {0.0627f, 0.0069f, 0.0016f};
    const float before = luminance2020(red);
    ToneMapping::mapPixel(curve, red[0], red[1], red[2]);
    EXPECT_NEAR(luminance709(red), before, before * 0.01f);
    EXPECT_GT(red[0], 0.09f);
    EXPECT_NEAR(red[1], 0, 0.01f);
}

Frame flat(AVPixelFormat format, int y, int cb, int cr) {
    Frame frame = makeFrame();
    frame->format = format;
    frame->width = 64;
    frame->height = 32;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 64), 0);
    const bool wide = format == AV_PIX_FMT_YUV420P10LE;
    for (const auto& [plane, value] : {std::pair{0, y}, {1, cb}, {2, cr}})
        for (int row = 0; row < (plane ? 16 : 32); ++row)
            for (int x = 0; x < (plane ? 32 : 64); ++x) {
                uint8_t* at = frame->data[plane] + row * frame->linesize[plane];
                if (wide) {
                    const uint16_t sample = static_cast<uint16_t>(value);
                    std::memcpy(at + 2 * x, &sample, 2);
                } else {
                    at[x] = static_cast<uint8_t>(value);
                }
            }
    return frame;
}

// Grey patches of known light in 10-bit PQ and HLG: mid grey (26 cd/m²) lands where SDR
// shows 26/203 of its white, diffuse white just under SDR white, the peak on it; grey stays
// grey. Untone-mapped, PQ's code values would show mid grey at 99, diffuse white at 143.
TEST(ToneMapping, GreysOfKnownLightLandOnTheirSdrLevels) {
    struct Case {
        const char* what;
        VideoColour from;
        int code; // 10-bit luma
        int low;  // 8-bit luma expected
        int high;
    };
    const Case cases[] = {
        {"PQ mid grey", pq, 397, 106, 112},   {"PQ diffuse white", pq, 573, 208, 220},
        {"PQ 1000 cd/m²", pq, 723, 232, 235}, {"HLG mid grey", hlg, 396, 106, 112},
        {"HLG 75 %", hlg, 721, 208, 220},     {"HLG peak", hlg, 940, 232, 235},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToneMapping mapping(64, 32, c.from, 1000, hd);
        const Frame in = flat(AV_PIX_FMT_YUV420P10LE, c.code, 512, 512);
        Frame out = flat(AV_PIX_FMT_YUV420P, 0, 0, 0);
        mapping.convert(*in, *out);
        for (const auto& [x, y] : {std::pair{0, 0}, {40, 20}, {63, 31}}) {
            EXPECT_GE(out->data[0][y * out->linesize[0] + x], c.low);
            EXPECT_LE(out->data[0][y * out->linesize[0] + x], c.high);
            EXPECT_NEAR(out->data[1][y / 2 * out->linesize[1] + x / 2], 128, 1);
            EXPECT_NEAR(out->data[2][y / 2 * out->linesize[2] + x / 2], 128, 1);
        }
    }
}

// The pixel loop reads PQ, HLG (with its system gamma) and BT.1886 from tables of its own:
// coloured patches land where zimg's own conversions into linear light and back, around
// the same per-pixel step, put them: zimg's exact ones, since its approximation of HLG
// applies the system gamma to each channel, not to luminance as BT.2100 does.
TEST(ToneMapping, ColoursLandWhereZimgsOwnTransfersPutThem) {
    struct Case {
        const char* what;
        VideoColour from;
        int code[3]; // 10-bit Y, Cb, Cr
    };
    const Case cases[] = {
        {"PQ skin at 100 cd/m²", pq, {500, 470, 560}},
        {"PQ saturated green highlight", pq, {640, 380, 400}},
        {"PQ deep blue", pq, {300, 700, 480}},
        {"HLG skin", hlg, {600, 470, 560}},
        {"HLG saturated red", hlg, {450, 420, 800}},
        {"HLG bright cyan", hlg, {850, 600, 380}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Frame in = flat(AV_PIX_FMT_YUV420P10LE, c.code[0], c.code[1], c.code[2]);
        ToneMapping mapping(64, 32, c.from, 1000, hd);
        Frame out = flat(AV_PIX_FMT_YUV420P, 0, 0, 0);
        mapping.convert(*in, *out);

        // The reference: zimg into RGB, then into linear BT.2020 light, the step, zimg into
        // BT.709 YCbCr.
        const ZimgGraph toRgb(yuv420Format(64, 32, c.from, 10),
                              floatRgbFormat(64, 32, c.from.transfer, AVCOL_PRI_BT2020));
        const ZimgGraph toLinear(floatRgbFormat(64, 32, c.from.transfer, AVCOL_PRI_BT2020),
                                 floatRgbFormat(64, 32, AVCOL_TRC_LINEAR, AVCOL_PRI_BT2020),
                                 hdrReferenceWhite, true);
        const ZimgGraph toOutput(floatRgbFormat(64, 32, AVCOL_TRC_LINEAR, AVCOL_PRI_BT709),
                                 yuv420Format(64, 32, hd, 8), 100, true);
        const auto buffer = alignedBuffer(3 * 64 * 32 * sizeof(float));
        float* light = static_cast<float*>(buffer.get());
        void* planes[3] = {light, light + 64 * 32, light + 2 * 64 * 32};
        const std::ptrdiff_t strides[3] = {64 * 4, 64 * 4, 64 * 4};
        const void* source[3] = {in->data[0], in->data[1], in->data[2]};
        const std::ptrdiff_t sourceStrides[3] = {in->linesize[0], in->linesize[1], in->linesize[2]};
        const auto signalBuffer = alignedBuffer(3 * 64 * 32 * sizeof(float));
        float* signal = static_cast<float*>(signalBuffer.get());
        void* signals[3] = {signal, signal + 64 * 32, signal + 2 * 64 * 32};
        toRgb.process(source, sourceStrides, signals, strides);
        const void* rgb[3] = {signals[0], signals[1], signals[2]};
        toLinear.process(rgb, strides, planes, strides);
        ToneCurve curve(1000, hdrReferenceWhite);
        curve.tabulate(hdrReferenceWhite);
        for (size_t at = 0; at < 64 * 32; ++at)
            ToneMapping::mapPixel(curve, light[at], light[at + 64 * 32], light[at + 2 * 64 * 32]);
        Frame expected = flat(AV_PIX_FMT_YUV420P, 0, 0, 0);
        const void* mapped[3] = {planes[0], planes[1], planes[2]};
        void* target[3] = {expected->data[0], expected->data[1], expected->data[2]};
        const std::ptrdiff_t targetStrides[3] = {expected->linesize[0], expected->linesize[1],
                                                 expected->linesize[2]};
        toOutput.process(mapped, strides, target, targetStrides);
        for (int plane = 0; plane < 3; ++plane)
            EXPECT_NEAR(out->data[plane][5 * out->linesize[plane] + 7],
                        expected->data[plane][5 * expected->linesize[plane] + 7], 1)
                << "plane " << plane;
    }
}

TEST(ToneMapping, RefusesPicturesOfAnotherSizeOrFormat) {
    ToneMapping mapping(64, 32, pq, 1000, hd);
    const Frame eightBit = flat(AV_PIX_FMT_YUV420P, 16, 128, 128);
    Frame out = flat(AV_PIX_FMT_YUV420P, 0, 0, 0);
    EXPECT_THROW(mapping.convert(*eightBit, *out), MediaError);
}

} // namespace
