// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/colour_conversion.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr VideoColour hd{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709};
constexpr VideoColour sd{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_SMPTE170M};

TEST(ColourConversion, TheOutputsMatrixFollowsItsHeight) {
    for (const auto& [rows, expected] :
         {std::pair{240, sd}, {480, sd}, {576, sd}, {719, sd}, {720, hd}, {1080, hd}, {2160, hd}})
        EXPECT_EQ(outputColourFor(rows), expected) << rows;
}

Frame taggedFrame(int primaries, int transfer, int matrix) {
    Frame frame = makeFrame();
    frame->color_primaries = static_cast<AVColorPrimaries>(primaries);
    frame->color_trc = static_cast<AVColorTransferCharacteristic>(transfer);
    frame->colorspace = static_cast<AVColorSpace>(matrix);
    return frame;
}

// What a picture leaves unsaid is taken as players take it: the matrix by its size, the rest
// as the output's, so that nothing unknown is converted. What it says is kept.
TEST(ColourConversion, APictureLeavesUnsaidWhatPlayersAssume) {
    struct Case {
        VideoColour tagged;
        int rows;
        VideoColour output;
        VideoColour expected;
    };
    constexpr VideoColour untagged{AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED,
                                   AVCOL_SPC_UNSPECIFIED};
    constexpr VideoColour pal{AVCOL_PRI_BT470BG, AVCOL_TRC_GAMMA28, AVCOL_SPC_BT470BG};
    constexpr VideoColour pq{AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL};
    const Case cases[] = {
        {untagged, 1080, sd, {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709}},
        {untagged, 480, hd, {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_SMPTE170M}},
        {{AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED, AVCOL_SPC_BT709}, 480, hd, hd},
        {pal, 576, hd, pal},
        {pq, 2160, hd, pq},
        // HDR video is BT.2020 whatever its size or the output.
        {{AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_SMPTE2084, AVCOL_SPC_UNSPECIFIED}, 480, hd, pq},
    };
    for (const Case& c : cases) {
        const Frame frame = taggedFrame(c.tagged.primaries, c.tagged.transfer, c.tagged.matrix);
        EXPECT_EQ(pictureColour(*frame, c.rows, c.output), c.expected) << c.rows;
    }
}

// SDR converts into SDR, and HDR into the same HDR transfer; between the two it takes a
// tone-mapping, and between PQ and HLG nothing here.
TEST(ColourConversion, ConvertsWithinOneKindOfDynamicRange) {
    constexpr VideoColour pq{AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL};
    constexpr VideoColour hlg{AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_BT2020_NCL};
    constexpr VideoColour pqIn709{AVCOL_PRI_BT709, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT709};
    constexpr VideoColour ntsc{AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_SPC_SMPTE170M};
    constexpr VideoColour rgb{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_RGB};
    struct Case {
        VideoColour from;
        VideoColour to;
        bool convertible;
    };
    const Case cases[] = {
        {hd, sd, true},  {ntsc, hd, true}, {pqIn709, pq, true}, {hlg, hlg, true}, {pq, hd, false},
        {hd, pq, false}, {pq, hlg, false}, {hlg, sd, false},    {rgb, hd, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertibleColour(c.from, c.to), c.convertible)
            << c.from.transfer << "/" << c.from.matrix << " to " << c.to.transfer;
}

Frame flat(int y, int cb, int cr) {
    Frame frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 32;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 64), 0);
    for (const auto& [plane, value] : {std::pair{0, y}, {1, cb}, {2, cr}})
        for (int row = 0; row < (plane ? 16 : 32); ++row)
            for (int x = 0; x < (plane ? 32 : 64); ++x)
                frame->data[plane][row * frame->linesize[plane] + x] = static_cast<uint8_t>(value);
    return frame;
}

// Pure red and a grey in limited-range 8-bit: red is (81, 90, 240) under the BT.601 matrix
// and (63, 102, 240) under BT.709's; grey is the same under both.
TEST(ColourConversion, ConvertsBetweenMatricesAndLeavesGreyAlone) {
    struct Case {
        const char* what;
        VideoColour from;
        VideoColour to;
        int in[3];
        int out[3];
    };
    const Case cases[] = {
        {"red, BT.601 to BT.709", sd, hd, {81, 90, 240}, {63, 102, 240}},
        {"red, BT.709 to BT.601", hd, sd, {63, 102, 240}, {81, 90, 240}},
        {"grey", sd, hd, {126, 128, 128}, {126, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ColourConversion conversion(64, 32, c.from, c.to);
        const Frame in = flat(c.in[0], c.in[1], c.in[2]);
        Frame out = flat(0, 0, 0);
        conversion.convert(*in, *out);
        for (int plane = 0; plane < 3; ++plane)
            for (const auto& [x, y] : {std::pair{0, 0}, {20, 10}, {31, 15}})
                EXPECT_LE(std::abs(out->data[plane][y * out->linesize[plane] + x] - c.out[plane]),
                          1)
                    << "plane " << plane << " at " << x << "," << y;
    }
}

} // namespace
