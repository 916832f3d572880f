// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/video_segment_decoder.h"

#include "support/export_composition.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CompositionSegment segmentOf(const std::filesystem::path& file, double start, double end,
                             CMTime placedAt) {
    CompositionSegment segment =
        compositionOfPieces({{file, start, end}}).videoTrack()->segments().front();
    segment.compositionStart = placedAt;
    return segment;
}

std::vector<double> decodedTimes(const CompositionSegment& segment) {
    VideoSegmentDecoder decoder(segment);
    std::vector<double> times;
    while (std::optional<SegmentPicture> picture = decoder.next()) {
        EXPECT_NE(picture->frame, nullptr);
        times.push_back(picture->time);
    }
    return times;
}

TEST(VideoSegmentDecoder, GivesEveryPictureOfTheRangeInOrderAtItsPlaceOnTheTimeline) {
    struct Case {
        const char* what;
        const char* fixture;
        double start;
        double end;
        double rate;
        size_t pictures;
    };
    // B-frames in all; keyframes of gop2_9s every 2 s, of h264_open_gop every 1.5 s, each
    // an open GOP's I picture with B-frames stored after it and shown before it.
    const Case cases[] = {
        {"from keyframe to keyframe", "gop2_9s.mp4", 2, 4, 30, 60},
        {"timestamps not whole thirtieths", "fps2997.mp4", 4.004, 6.006, 30000.0 / 1001, 60},
        {"from and to frames inside a GOP", "gop2_9s.mp4", 2.5, 3.1, 30, 18},
        {"up to an I picture whose leading pictures are in the range", "h264_open_gop.mp4", 1, 1.5,
         30, 15},
        {"from after an I picture and its leading pictures", "h264_open_gop.mp4", 1.6, 2.2, 30, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> times =
            decodedTimes(segmentOf(fixture(c.fixture), c.start, c.end, CMTime::make(5, 1)));
        ASSERT_EQ(times.size(), c.pictures);
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], 5 + i / c.rate, 1e-6) << i;
    }
}

TEST(VideoSegmentDecoder, ARangeWithoutAPictureFailsAsEndOfFile) {
    CompositionSegment segment = segmentOf(fixture("gop2_9s.mp4"), 2, 4, CMTime::zero());
    // Shorter than a frame, and off the sync sample it would need.
    segment.sourceRange = CMTimeRange::make(CMTime::make(20010, 10000), CMTime::make(50, 10000));
    VideoSegmentDecoder decoder(segment);
    try {
        decoder.next();
        FAIL() << "a picture came out";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code(), AVERROR_EOF);
        EXPECT_NE(std::string(error.what()).find("gop2_9s.mp4"), std::string::npos) << error.what();
    }
}

} // namespace

// A stop is seen while the pictures before the start are decoded, not only once the first
// picture of the range comes out.
TEST(VideoSegmentDecoder, AStopIsSeenBeforeTheFirstPictureOfTheRange) {
    int checks = 0;
    const int stopAt = 10;
    VideoSegmentDecoder decoder(segmentOf(fixture("gop2_9s.mp4"), 3.9, 4.1, CMTime::make(0, 1)),
                                [&] {
                                    if (++checks == stopAt)
                                        throw std::runtime_error("stopped");
                                });
    EXPECT_THROW(decoder.next(), std::runtime_error);
    EXPECT_EQ(checks, stopAt) << "checked for every packet and picture before 3.9 s";
}
