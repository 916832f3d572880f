// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/export/reencode_layout.h"

#include "support/clip_builder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks the arithmetic that lays clips out for re-encoding: the even output frame taken from the
// first clip, the transform that fits and centres a clip in it, the frame duration, and the
// instructions along the timeline. Clips built by the helpers go through outputFrameSize first,
// and the resulting frame is handed to layerTransform or clipInstruction, so a wrong frame also
// upsets the checks after it. The constant here takes (x, y) to (1080 - y, x), which stands a 1920
// x 1080 picture upright at 1080 x 1920 with its corner at the origin.
constexpr CGAffineTransform quarterTurn{0, 1, -1, 0, 1080, 0};

// Overwrites only the size, transform and rate of the builder's clip, whose keyframes lie at 0 and
// 2 seconds. Leaving the transform out gives a picture that is neither turned nor moved.
TrimClip clipOf(CGSize size, CGAffineTransform transform = {}, float fps = 30) {
    TrimClip clip = clipWithKeyframeSeconds({0, 2});
    clip.size = size;
    clip.transform = transform;
    clip.fps = fps;
    return clip;
}

// The offsets get a wider tolerance than the scale terms because they are in pixels and run into
// the hundreds, where rounding leaves a larger absolute error.
void expectTransform(const CGAffineTransform& actual, const CGAffineTransform& expected) {
    EXPECT_NEAR(actual.a, expected.a, 1e-12);
    EXPECT_NEAR(actual.b, expected.b, 1e-12);
    EXPECT_NEAR(actual.c, expected.c, 1e-12);
    EXPECT_NEAR(actual.d, expected.d, 1e-12);
    EXPECT_NEAR(actual.tx, expected.tx, 1e-9);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-9);
}

TEST(ReencodeLayout, OutputFrameIsTheFirstClipsUprightSizeMadeEven) {
    struct Case {
        CGSize size;
        CGAffineTransform transform;
        CGSize expected;
    };
    // A quarter turn swaps the sides. Odd sides go down to the even number below, as 769 to 768,
    // and no side goes under 2: 3 x 1 becomes 2 x 2, the 3 rounded down and the 1 raised.
    const Case cases[] = {
        {{1920, 1080}, {}, {1920, 1080}},
        {{1920, 1080}, quarterTurn, {1080, 1920}},
        {{1366, 769}, {}, {1366, 768}},
        {{1081, 721}, {}, {1080, 720}},
        {{1, 0}, {}, {2, 2}},
        {{3, 1}, {}, {2, 2}},
    };
    for (const Case& c : cases) {
        const CGSize frame = outputFrameSize(clipOf(c.size, c.transform));
        EXPECT_EQ(frame, c.expected) << c.size.width << "x" << c.size.height;
    }
}

// The clip's size stays the stored one and the pixel shape goes into the format description alone.
// The shown width is the stored width times num / den: 720 * 64 / 45 = 1024.
TrimClip clipWithPixelAspect(CGSize size, int num, int den) {
    TrimClip clip = clipOf(size);
    FormatDescriptionContent format;
    format.mediaType = MediaType::Video;
    format.width = static_cast<int>(size.width);
    format.height = static_cast<int>(size.height);
    format.sampleAspectNum = num;
    format.sampleAspectDen = den;
    clip.videoFormats = {CMFormatDescription(format)};
    return clip;
}

// Stored sizes of non-square pixels are shown wider or narrower: the frame takes the shown
// size and is square-pixel, and every clip is fitted and centred by its shown size.
TEST(ReencodeLayout, ClipsAreLaidOutAtTheirShownShape) {
    struct Case {
        const char* what;
        TrimClip first;
        TrimClip second;
        CGSize frame;
        CGSize firstDrawn;
        CGSize secondDrawn;
    };
    const TrimClip hd = clipOf({1920, 1080});
    // The smaller of the two side ratios sets the scale. PAL 4:3 is shown 768 x 576, and 1080 /
    // 576 = 1.875 is less than 1920 / 768 = 2.5, so it is drawn 1440 x 1080. NTSC 16:9 fits by its
    // width, which leaves a height of 480 * 852 / 853.33 = 479.25.
    const Case cases[] = {
        {"PAL 16:9 first",
         clipWithPixelAspect({720, 576}, 64, 45),
         hd,
         {1024, 576},
         {1024, 576},
         {1024, 576}},
        // Shown 853.3 wide: the frame loses the fraction and more, as an odd side would.
        {"NTSC 16:9 first",
         clipWithPixelAspect({720, 480}, 32, 27),
         hd,
         {852, 480},
         {852, 479.25},
         {852, 479.25}},
        {"HDV first",
         clipWithPixelAspect({1440, 1080}, 4, 3),
         hd,
         {1920, 1080},
         {1920, 1080},
         {1920, 1080}},
        {"PAL 4:3 second",
         hd,
         clipWithPixelAspect({720, 576}, 16, 15),
         {1920, 1080},
         {1920, 1080},
         {1440, 1080}},
        {"an unknown aspect is square",
         clipWithPixelAspect({640, 480}, 0, 1),
         hd,
         {640, 480},
         {640, 480},
         {640, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CGSize frame = outputFrameSize(c.first);
        EXPECT_EQ(frame, c.frame);
        for (const auto& [clip, drawn] :
             {std::pair{&c.first, c.firstDrawn}, std::pair{&c.second, c.secondDrawn}}) {
            // The box starts from the stored size, so the layer transform itself has to widen or
            // narrow the pixels; a size already corrected here would be stretched twice.
            const CGRect box = layerTransform(*clip, frame)
                                   .apply(CGRect::make(0, 0, clip->size.width, clip->size.height));
            EXPECT_NEAR(box.width(), drawn.width, 1e-6);
            EXPECT_NEAR(box.height(), drawn.height, 1e-6);
            // The near and far edges add up to the frame's side only when both margins are equal,
            // as 240 + 1680 = 1920 for the PAL 4:3 clip.
            EXPECT_NEAR(box.minX() + box.maxX(), frame.width, 1e-6);
            EXPECT_NEAR(box.minY() + box.maxY(), frame.height, 1e-6);
        }
    }
}

TEST(ReencodeLayout, FrameDurationComesFromTheRateAtTimescale60000) {
    struct Case {
        float fps;
        int64_t value;
    };
    // The value is 60000 / fps, exact for these whole rates. Zero, a rate below one and a NaN all
    // give a full second, so 0.5 yields 60000 and not 120000.
    const Case cases[] = {{30, 2000},
                          {25, 2400},
                          {24, 2500},
                          {60, 1000},
                          {0, 60000},
                          {0.5f, 60000},
                          {std::numeric_limits<float>::quiet_NaN(), 60000}};
    for (const Case& c : cases) {
        const CMTime duration = outputFrameDuration(c.fps);
        EXPECT_EQ(duration.timescale, 60000) << c.fps;
        EXPECT_EQ(duration.value, c.value) << c.fps;
    }
}

TEST(ReencodeLayout, PortraitFirstClipAndLandscapeSecondFollowTheWorkedExample) {
    const TrimClip portrait = clipOf({1920, 1080}, quarterTurn);
    const TrimClip landscape = clipOf({1280, 720});
    const CGSize frame = outputFrameSize(portrait);
    // The numbers below hold for this frame only, so the test ends here if it differs.
    ASSERT_EQ(frame, (CGSize{1080, 1920}));

    // The first clip fits exactly: its layer transform is its own.
    expectTransform(layerTransform(portrait, frame), quarterTurn);

    // 0.84375 = 1080 / 1280, drawn 1080 x 607.5 and moved down by 656.25.
    expectTransform(layerTransform(landscape, frame), {0.84375, 0, 0, 0.84375, 0, 656.25});
    const CGRect drawn = layerTransform(landscape, frame).apply(CGRect::make(0, 0, 1280, 720));
    EXPECT_DOUBLE_EQ(drawn.height(), 607.5);
    EXPECT_DOUBLE_EQ(drawn.minY(), 656.25);
    EXPECT_DOUBLE_EQ(drawn.maxY() + drawn.minY(), 1920);
}

TEST(ReencodeLayout, OddFirstClipIsScaledToTheEvenFrameAndCentredAcross) {
    const TrimClip odd = clipOf({1366, 769});
    const CGSize frame = outputFrameSize(odd);
    // The height ratio 768 / 769 is below the width ratio of 1 and sets the scale for both axes.
    // The width then falls short of the frame by about 1.78 pixels, half of which, about 0.89, is
    // the offset across.
    const double scale = 768.0 / 769.0;
    expectTransform(layerTransform(odd, frame),
                    {scale, 0, 0, scale, (1366 - 1366 * scale) * 0.5, 0});
}

TEST(ReencodeLayout, TransformCancelsTheOffsetOfTheClipsOwnTransform) {
    // A half turn maps the picture to negative coordinates; the layer brings it back.
    const TrimClip upsideDown = clipOf({640, 480}, {-1, 0, 0, -1, 0, 0});
    // The turned picture spans -640 to 0 and -480 to 0; the frame takes the extent of that span,
    // without its sign.
    const CGSize frame = outputFrameSize(upsideDown);
    EXPECT_EQ(frame, (CGSize{640, 480}));
    expectTransform(layerTransform(upsideDown, frame), {-1, 0, 0, -1, 640, 480});
}

TEST(ReencodeLayout, InstructionsOfThreeClipsTileTheTimeline) {
    const TrimClip clip = clipOf({1280, 720});
    const CGSize frame = outputFrameSize(clip);
    const int64_t lengths[] = {2, 3, 4};
    CMTime cursor = CMTime::zero();
    std::vector<VideoCompositionInstruction> instructions;
    for (int64_t length : lengths) {
        // The cursor moves on by the very length given to the instruction, so the starts are 0, 2
        // and 5 seconds and the last one ends at 9, with no gap or overlap.
        instructions.push_back(clipInstruction(clip, frame, 7, cursor, CMTime::make(length, 1)));
        cursor = cursor + CMTime::make(length, 1);
    }
    const int64_t starts[] = {0, 2, 5};
    for (size_t i = 0; i < instructions.size(); ++i) {
        const VideoCompositionInstruction& instruction = instructions[i];
        EXPECT_EQ(instruction.timeRange.start, CMTime::make(starts[i], 1));
        EXPECT_EQ(instruction.timeRange.duration, CMTime::make(lengths[i], 1));
        // Asserted, not just expected, because front() on an empty vector is undefined.
        ASSERT_EQ(instruction.layerInstructions.size(), 1u);
        const VideoCompositionLayerInstruction& layer = instruction.layerInstructions.front();
        EXPECT_EQ(layer.trackID(), 7);
        ASSERT_EQ(layer.transformRamp().size(), 1u);
        // The ramp's time counts from the start of the timeline, not of the instruction: the
        // second clip's is 2 seconds, not 0.
        EXPECT_EQ(layer.transformRamp().front().first, CMTime::make(starts[i], 1));
    }
    EXPECT_EQ(instructions.back().timeRange.end(), CMTime::make(9, 1));
}

} // namespace
