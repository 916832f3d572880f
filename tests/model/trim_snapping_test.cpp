// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/trim_snapping.h"

#include "support/clip_builder.h"
#include "support/test_names.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double none = -1;

TrimClip trimmed(std::vector<int64_t> keyframes, int64_t start, int64_t end) {
    TrimClip clip = clipWithKeyframeSeconds(keyframes);
    clip.start = CMTime::make(start * 600, 600);
    clip.end = CMTime::make(end * 600, 600);
    return clip;
}

double seconds(const std::optional<CMTime>& time) {
    return time ? time->seconds() : none;
}

struct Request {
    const char* what;
    int64_t start;
    int64_t end;
    double requested;
    double expected; // none: nothing may be set
};

class StartSnapping : public ::testing::TestWithParam<Request> {};
class EndSnapping : public ::testing::TestWithParam<Request> {};

} // namespace

// Keyframes at 0, 2, 4, 6 and 8 s (8 is the track end).
TEST_P(StartSnapping, LandsOnAKeyframeBeforeTheEnd) {
    const Request& row = GetParam();
    EXPECT_EQ(
        seconds(TrimSnapping::start(trimmed({0, 2, 4, 6, 8}, row.start, row.end), row.requested)),
        row.expected)
        << row.what;
}

INSTANTIATE_TEST_SUITE_P(
    TrimSnapping, StartSnapping,
    ::testing::Values(Request{"the closest keyframe", 0, 8, 3.1, 4},
                      Request{"a tie goes to the earlier keyframe", 0, 8, 3.0, 2},
                      Request{"never on the end: the last keyframe before it", 0, 8, 9, 6},
                      Request{"with the end at 6, 7 s keeps 4", 4, 6, 7, 4},
                      Request{"before the first time", 0, 8, -3, 0},
                      Request{"the end on the first keyframe leaves no window", 0, 0, 1, none}),
    NameFromWhat());

TEST_P(EndSnapping, LandsOnAKeyframeAfterTheStart) {
    const Request& row = GetParam();
    EXPECT_EQ(
        seconds(TrimSnapping::end(trimmed({0, 2, 4, 6, 8}, row.start, row.end), row.requested)),
        row.expected)
        << row.what;
}

INSTANTIATE_TEST_SUITE_P(TrimSnapping, EndSnapping,
                         ::testing::Values(Request{"the closest keyframe", 0, 8, 4.9, 4},
                                           Request{"with the start at 4, 1 s gives 6", 4, 6, 1, 6},
                                           Request{"up to the track end", 0, 6, 20, 8},
                                           Request{"never on the start", 2, 8, 2, 4},
                                           Request{"the start on the track end leaves no window", 8,
                                                   8, 8, none}),
                         NameFromWhat());

TEST(TrimSnapping, ReturnsTheStoredTimeUnchanged) {
    // 1001/30000 steps: a keyframe that seconds could not rebuild exactly.
    TrimClip clip = clipWithKeyframes(
        {CMTime::make(0, 30000), CMTime::make(60060, 30000), CMTime::make(120120, 30000)});
    const std::optional<CMTime> start = TrimSnapping::start(clip, 2.0);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->value, 60060);
    EXPECT_EQ(start->timescale, 30000);
}

TEST(TrimSnapping, AdjacentKeyframes) {
    const TrimClip clip = trimmed({0, 2, 4, 6, 8}, 0, 8);
    EXPECT_EQ(TrimSnapping::adjacentKeyframe(clip, 2, 1), 4);
    EXPECT_EQ(TrimSnapping::adjacentKeyframe(clip, 2.5, 1), 4);
    EXPECT_EQ(TrimSnapping::adjacentKeyframe(clip, 2, -1), 0);
    EXPECT_EQ(TrimSnapping::adjacentKeyframe(clip, 5, -1), 4);
    EXPECT_EQ(TrimSnapping::adjacentKeyframe(clip, 8, 1), std::nullopt);
    EXPECT_EQ(TrimSnapping::adjacentKeyframe(clip, 0, -1), std::nullopt);
}

namespace {

// Keyframes at 0 and 2 s, the track end at 4 s, a frame every half second.
TrimClip exactClip(int64_t startHalves, int64_t endHalves) {
    TrimClip clip = trimmed({0, 2, 4}, 0, 4);
    for (int64_t half = 0; half < 8; ++half)
        clip.frames.push_back(CMTime::make(half * 300, 600));
    clip.start = CMTime::make(startHalves * 300, 600);
    clip.end = CMTime::make(endHalves * 300, 600);
    return clip;
}

class ExactStart : public ::testing::TestWithParam<Request> {};
class ExactEnd : public ::testing::TestWithParam<Request> {};

} // namespace

// Request.start and .end count half seconds here.
TEST_P(ExactStart, IsTheFrameShownAtTheTime) {
    const Request& row = GetParam();
    EXPECT_EQ(seconds(TrimSnapping::exactStart(exactClip(row.start, row.end), row.requested)),
              row.expected)
        << row.what;
}

INSTANTIATE_TEST_SUITE_P(TrimSnapping, ExactStart,
                         ::testing::Values(Request{"on a frame", 0, 8, 1.5, 1.5},
                                           Request{"inside a frame: the one shown", 0, 8, 1.9, 1.5},
                                           Request{"between keyframes, not snapped", 0, 8, 2.6,
                                                   2.5},
                                           Request{"before the first frame", 0, 8, -1, 0},
                                           Request{"never at the end", 0, 3, 1.5, none},
                                           Request{"past the end", 0, 3, 3.9, none}),
                         NameFromWhat());

TEST_P(ExactEnd, ExcludesTheFrameShownAtTheTime) {
    const Request& row = GetParam();
    EXPECT_EQ(seconds(TrimSnapping::exactEnd(exactClip(row.start, row.end), row.requested)),
              row.expected)
        << row.what;
}

INSTANTIATE_TEST_SUITE_P(TrimSnapping, ExactEnd,
                         ::testing::Values(Request{"on a frame", 0, 8, 3, 3},
                                           Request{"inside a frame: the one shown", 0, 8, 3.2, 3},
                                           Request{"inside the last frame", 0, 8, 3.7, 3.5},
                                           Request{"the track end", 0, 8, 4, 4},
                                           Request{"past the track end", 0, 8, 9, 4},
                                           Request{"the start's own frame leaves nothing", 2, 8,
                                                   1.2, none},
                                           Request{"one frame after the start", 2, 8, 1.5, 1.5}),
                         NameFromWhat());

TEST(TrimSnapping, ExactPointsAreTheStoredFrameTimes) {
    // 1001/30000 steps: frame times that seconds could not rebuild exactly.
    TrimClip clip = clipWithKeyframes({CMTime::make(0, 30000), CMTime::make(30030, 30000)});
    for (int64_t frame = 0; frame < 30; ++frame)
        clip.frames.push_back(CMTime::make(frame * 1001, 30000));
    const std::optional<CMTime> start = TrimSnapping::exactStart(clip, 7 * 1001 / 30000.0);
    const std::optional<CMTime> end = TrimSnapping::exactEnd(clip, 0.5);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->value, 7 * 1001);
    EXPECT_EQ(start->timescale, 30000);
    EXPECT_EQ(end->value, 14 * 1001); // 14 frames start before 0.5 s
}
