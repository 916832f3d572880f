// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/preview/keyframe_thumbnail_reader.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The mean of the red channel: the fixture's pictures are grey.
double meanRed(const Thumbnail& picture) {
    double sum = 0;
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
        sum += picture.rgba[i];
    return sum / (picture.rgba.size() / 4.0);
}

CMTime atSeconds(int64_t seconds) {
    return CMTime::make(seconds * 10240, 10240);
}

TEST(KeyframeThumbnailReader, ShowsThePictureOfEachKeyframeAskedFor) {
    KeyframeThumbnailReader reader(fixture("tones_steps.mp4"), 30);
    EXPECT_EQ(reader.pixelHeight(), 30);
    EXPECT_EQ(reader.pixelWidth(), 40);
    // Out of order on purpose: each picture is decoded on its own, wherever the last was.
    for (int64_t second : {7, 0, 19, 3, 12, 4}) {
        SCOPED_TRACE(second);
        const Thumbnail picture = reader.read(atSeconds(second));
        EXPECT_EQ(picture.time.seconds(), second);
        ASSERT_EQ(picture.width, 40);
        ASSERT_EQ(picture.height, 30);
        ASSERT_EQ(picture.rgba.size(), 40u * 30 * 4);
        // Luma 16 + 10 s, in limited range, shown in full range.
        const double expected = 10.0 * second * 255 / 219;
        EXPECT_NEAR(meanRed(picture), expected, 6);
        EXPECT_EQ(picture.rgba[3], 255);
    }
}

TEST(KeyframeThumbnailReader, ATimeBetweenKeyframesShowsTheNextOne) {
    KeyframeThumbnailReader reader(fixture("tones_steps.mp4"), 30);
    const Thumbnail picture = reader.read(CMTime::make(25, 10)); // 2.5 s
    EXPECT_EQ(picture.time.seconds(), 3);
    EXPECT_NEAR(meanRed(picture), 30.0 * 255 / 219, 6);
}

TEST(KeyframeThumbnailReader, TurnsAPortraitRecordingUpright) {
    // Stored 320 × 240, shown turned a quarter.
    KeyframeThumbnailReader reader(fixture("rotated_cw.mp4"), 40);
    EXPECT_EQ(reader.pixelWidth(), 30);
    const Thumbnail picture = reader.read(CMTime::zero());
    EXPECT_EQ(picture.width, 30);
    EXPECT_EQ(picture.height, 40);
    EXPECT_EQ(picture.rgba.size(), 30u * 40 * 4);
}

TEST(KeyframeThumbnailReader, DecodesAnOpenGopKeyframeOnItsOwn) {
    for (const char* name : {"h264_open_gop.mp4", "hevc_open_gop.mp4"}) {
        SCOPED_TRACE(name);
        KeyframeThumbnailReader reader(fixture(name), 24);
        // 1.5 s: an I picture whose GOP starts with pictures shown before it.
        const Thumbnail picture = reader.read(CMTime::make(3, 2));
        EXPECT_EQ(picture.time.seconds(), 1.5);
        EXPECT_EQ(picture.rgba.size(), static_cast<size_t>(picture.width) * 24 * 4);
        // A test pattern, not a grey field of a picture decoded without its data.
        const auto [low, high] = std::minmax_element(picture.rgba.begin(), picture.rgba.end());
        EXPECT_GT(*high - *low, 100);
    }
}

TEST(KeyframeThumbnailReader, AFileThatIsGoneOrHasNoVideoFailsAsMedia) {
    const auto folder = scratchDirectory("KeyframeThumbnailReader.Gone");
    EXPECT_THROW(KeyframeThumbnailReader(folder / "vanished.mp4", 30), MediaError);
    EXPECT_THROW(KeyframeThumbnailReader(fixture("audio_only.mp4"), 30), MediaError);
}

} // namespace
