// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/output_video.h"

#include <gtest/gtest.h>

namespace {

HdrMetadata graded(int peak) {
    AVMasteringDisplayMetadata display{};
    display.max_luminance = {peak, 1};
    display.min_luminance = {1, 200};
    display.has_luminance = 1;
    return {display, std::nullopt};
}

// HDR is kept only when every clip has the same HDR transfer; the first clip's grade goes
// with it. Anything else is SDR in the colour of its height.
TEST(OutputVideo, KeepsHdrOnlyWhenEveryClipHasOneHdrTransfer) {
    constexpr int pq = AVCOL_TRC_SMPTE2084, hlg = AVCOL_TRC_ARIB_STD_B67, sdr = AVCOL_TRC_BT709;
    struct Case {
        const char* what;
        std::vector<SourceVideo> sources;
        int height;
        VideoColour colour;
        int depth;
        int gradedPeak; // of the output's mastering display; 0: none
    };
    const Case cases[] = {
        {"PQ", {{pq, graded(4000)}, {pq, graded(1000)}}, 2160, hdrOutputColour(pq), 10, 4000},
        {"HLG", {{hlg, {}}, {hlg, {}}}, 480, hdrOutputColour(hlg), 10, 0},
        {"PQ among SDR", {{pq, graded(1000)}, {sdr, {}}}, 1080, outputColourFor(1080), 8, 0},
        {"SDR then HLG", {{sdr, {}}, {hlg, {}}}, 480, outputColourFor(480), 8, 0},
        {"PQ and HLG", {{pq, {}}, {hlg, {}}}, 1080, outputColourFor(1080), 8, 0},
        {"untagged", {{AVCOL_TRC_UNSPECIFIED, {}}}, 720, outputColourFor(720), 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OutputVideo output = chooseOutputVideo(c.sources, c.height);
        EXPECT_EQ(output.colour, c.colour);
        EXPECT_EQ(output.depth, c.depth);
        EXPECT_EQ(output.hdrKept(), c.depth == 10);
        EXPECT_EQ(output.hdr.display.has_value(), c.gradedPeak != 0);
        if (output.hdr.display) {
            EXPECT_EQ(output.hdr.display->max_luminance.num, c.gradedPeak);
        }
    }
}

// The light a tone-mapping rolls off from, and x265's words for the grade.
TEST(OutputVideo, TheGradeSaysThePeakAndX265sOptions) {
    AVMasteringDisplayMetadata display{};
    // A P3 display of 1000 cd/m² (primaries red, green, blue as the library keeps them).
    display.display_primaries[0][0] = {34000, 50000};
    display.display_primaries[0][1] = {16000, 50000};
    display.display_primaries[1][0] = {13250, 50000};
    display.display_primaries[1][1] = {34500, 50000};
    display.display_primaries[2][0] = {7500, 50000};
    display.display_primaries[2][1] = {3000, 50000};
    display.white_point[0] = {15635, 50000};
    display.white_point[1] = {16450, 50000};
    display.max_luminance = {10000000, 10000};
    display.min_luminance = {50, 10000};
    display.has_primaries = 1;
    display.has_luminance = 1;
    AVContentLightMetadata light{1200, 400};
    EXPECT_EQ(x265HdrOptions({display, light}),
              "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)"
              "L(10000000,50):max-cll=1200,400");
    EXPECT_EQ(x265HdrOptions({std::nullopt, light}), "max-cll=1200,400");
    EXPECT_EQ(x265HdrOptions({}), "");

    EXPECT_DOUBLE_EQ(hdrPeakLight({display, light}, AVCOL_TRC_SMPTE2084), 1000);
    EXPECT_DOUBLE_EQ(hdrPeakLight({std::nullopt, light}, AVCOL_TRC_SMPTE2084), 1200);
    EXPECT_DOUBLE_EQ(hdrPeakLight({}, AVCOL_TRC_SMPTE2084), 1000);
    EXPECT_DOUBLE_EQ(hdrPeakLight({display, light}, AVCOL_TRC_ARIB_STD_B67), 1000);
}

} // namespace
