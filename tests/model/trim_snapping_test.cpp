// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/trim_snapping.h"

#include "support/clip_builder.h"
#include "support/test_names.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks where a requested trim point lands: on a keyframe for the snapping functions, on a frame
// for the exact ones. Tables of Request rows give a clip's current points, the time asked for and
// the time expected. The start must stay before the end, so each request is answered within the
// window the other point leaves, and an empty window gives no time. The last tests step between
// neighbours and turn exact points back into keyframes. This value stands for "no time" in the
// tables; -1 cannot clash, as the clips' times start at 0.
constexpr double none = -1;

// Takes whole seconds and stores them at timescale 600, so 4 becomes 2400/600. The points are not
// checked: some rows put start and end on the same time on purpose.
TrimClip trimmed(std::vector<int64_t> keyframes, int64_t start, int64_t end) {
    TrimClip clip = clipWithKeyframeSeconds(keyframes);
    clip.start = CMTime::make(start * 600, 600);
    clip.end = CMTime::make(end * 600, 600);
    return clip;
}

// Turns a missing time into none, so that one comparison of doubles covers both outcomes.
double seconds(const std::optional<CMTime>& time) {
    return time ? time->seconds() : none;
}

// requested and expected are in seconds in every suite, but the unit of start and end depends on
// the helper that builds the clip.
struct Request {
    const char* what;
    int64_t start;
    int64_t end;
    double requested;
    double expected; // none: nothing may be set
};

// Rows are bound to a fixture class, so start and end each need their own to keep their tables
// apart.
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

// Only keyframes strictly before the end may be chosen. With the end at 8, a request for 9 picks
// from 0, 2, 4 and 6 and gets 6; with the end at 0 there is nothing to pick from.
INSTANTIATE_TEST_SUITE_P(
    TrimSnapping, StartSnapping,
    ::testing::Values(Request{"the closest keyframe", 0, 8, 3.1, 4},
                      Request{"a tie goes to the earlier keyframe", 0, 8, 3.0, 2},
                      Request{"never on the end: the last keyframe before it", 0, 8, 9, 6},
                      Request{"with the end at 6, 7 s keeps 4", 4, 6, 7, 4},
                      Request{"before the first time", 0, 8, -3, 0},
                      Request{"the end on the first keyframe leaves no window", 0, 0, 1, none}),
    NameFromWhat());

// Uses the same keyframes as the start suite, the track end at 8 s included.
TEST_P(EndSnapping, LandsOnAKeyframeAfterTheStart) {
    const Request& row = GetParam();
    EXPECT_EQ(
        seconds(TrimSnapping::end(trimmed({0, 2, 4, 6, 8}, row.start, row.end), row.requested)),
        row.expected)
        << row.what;
}

// Only times strictly after the start may be chosen. With the start at 4, a request for 1 picks
// from 6 and 8 and gets 6; with the start at 2, a request for 2 itself moves on to 4.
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
    // The closest keyframe lies at 60060/30000 = 2.002 s, so the answer must be the stored time
    // and not the 2.0 asked for.
    const std::optional<CMTime> start = TrimSnapping::start(clip, 2.0);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->value, 60060);
    EXPECT_EQ(start->timescale, 30000);
}

// The third argument gives the direction. The result lies strictly before or after the given time,
// which need not be on a keyframe itself: from 2.5 forward comes 4, from 5 backward also 4. The
// track end at 8 counts as a stop, and past either end there is nothing.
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
    // Eight frames, at 0 to 3.5 s; the track end at 4 s is a possible end point but has no frame
    // of its own.
    for (int64_t half = 0; half < 8; ++half)
        clip.frames.push_back(CMTime::make(half * 300, 600));
    // Replaces the whole-second points given to trimmed(), which cannot express a half second.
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

// The frame shown is the last one starting at or before the time, so 1.9 gives 1.5, and a time
// before the first frame gives that frame. An end of 3 means 1.5 s: the frame at 1.5 is not before
// it, so there is no start to set.
INSTANTIATE_TEST_SUITE_P(TrimSnapping, ExactStart,
                         ::testing::Values(Request{"on a frame", 0, 8, 1.5, 1.5},
                                           Request{"inside a frame: the one shown", 0, 8, 1.9, 1.5},
                                           Request{"between keyframes, not snapped", 0, 8, 2.6,
                                                   2.5},
                                           Request{"before the first frame", 0, 8, -1, 0},
                                           Request{"never at the end", 0, 3, 1.5, none},
                                           Request{"past the end", 0, 3, 3.9, none}),
                         NameFromWhat());

// The end is exclusive: its time is where the first frame left out begins.
TEST_P(ExactEnd, ExcludesTheFrameShownAtTheTime) {
    const Request& row = GetParam();
    EXPECT_EQ(seconds(TrimSnapping::exactEnd(exactClip(row.start, row.end), row.requested)),
              row.expected)
        << row.what;
}

// At 3.2 the frame from 3 is on show, so the end becomes 3. From 4 on, the track end is used and
// every frame stays. A start of 2 means 1 s: a request for 1.2 finds the start's own frame and
// would leave nothing, while 1.5 keeps exactly one frame.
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
    // Frames 0 to 29 end at 30030/30000, which is the last time in the keyframe list.
    for (int64_t frame = 0; frame < 30; ++frame)
        clip.frames.push_back(CMTime::make(frame * 1001, 30000));
    // The time asked for is exactly where frame 7 starts, so an answer of frame 6 would mean a
    // rounding slip.
    const std::optional<CMTime> start = TrimSnapping::exactStart(clip, 7 * 1001 / 30000.0);
    const std::optional<CMTime> end = TrimSnapping::exactEnd(clip, 0.5);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->value, 7 * 1001);
    EXPECT_EQ(start->timescale, 30000);
    // Frame 14 starts at 14014/30000, about 0.467 s, and frame 15 at 15015/30000, just past 0.5 s.
    // Frame 14 is therefore the one on show and left out, and frames 0 to 13 remain.
    EXPECT_EQ(end->value, 14 * 1001); // 14 frames start before 0.5 s
}

TEST(TrimSnapping, AdjacentFramesReachTheTrackEnd) {
    // Frames every half second up to 3.5 s, the track ending at 4 s.
    const TrimClip clip = exactClip(0, 8);
    struct Case {
        double t;
        int direction;
        std::optional<double> expected;
    };
    // From 1.7, between two frames, a step forward goes to 2.0. The track end is one more stop
    // after the last frame: 3.5 steps on to 4, and 4 steps back to 3.5.
    for (const Case& row :
         {Case{1.5, 1, 2.0}, Case{1.7, 1, 2.0}, Case{1.5, -1, 1.0}, Case{3.5, 1, 4.0},
          Case{4, -1, 3.5}, Case{4, 1, std::nullopt}, Case{0, -1, std::nullopt}})
        EXPECT_EQ(TrimSnapping::adjacentFrame(clip, row.t, row.direction), row.expected)
            << row.t << " towards " << row.direction;
}

namespace {

// The points before snapping are in half seconds, the expected ones in seconds.
struct Resnap {
    const char* what;
    int64_t startHalves;
    int64_t endHalves;
    double start;
    double end;
};

class SnapToKeyframes : public ::testing::TestWithParam<Resnap> {};

} // namespace

// Keyframes at 0 and 2 s, the track end at 4 s; the points start on half seconds.
TEST_P(SnapToKeyframes, MovesEachPointWithinItsWindow) {
    const Resnap& row = GetParam();
    TrimClip clip = exactClip(row.startHalves, row.endHalves);
    // Set first, so that the last check proves that snapping clears it.
    clip.exact = true;
    TrimSnapping::snapToKeyframes(clip);
    EXPECT_EQ(clip.start.seconds(), row.start) << row.what;
    EXPECT_EQ(clip.end.seconds(), row.end) << row.what;
    EXPECT_FALSE(clip.exact);
}

// Points of 1 and 7 mean 0.5 and 3.5 s, which go to 0 and 4. Points of 2 and 6 mean 1 and 3 s,
// both ties, which go to 0 and 2. Points of 3 and 4 mean 1.5 and 2 s: the keyframe at 2 is nearer
// to the start but is the end itself, so the start goes to 0.
INSTANTIATE_TEST_SUITE_P(
    TrimSnapping, SnapToKeyframes,
    ::testing::Values(Resnap{"keyframes stay", 4, 8, 2, 4},
                      Resnap{"each to its nearest keyframe", 1, 7, 0, 4},
                      Resnap{"a tie goes to the earlier keyframe", 2, 6, 0, 2},
                      // The start snaps back to 2, so the end cannot stay on it.
                      Resnap{"both within one keyframe's span", 5, 6, 2, 4},
                      Resnap{"the start never onto the end", 3, 4, 0, 2}),
    NameFromWhat());
