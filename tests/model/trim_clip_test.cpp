// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/trim_clip.h"

#include "support/clip_builder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

std::optional<double> snapped(const TrimClip& clip, double t, double lower, double upper) {
    std::optional<CMTime> found = clip.closestKeyframe(t, {lower, upper});
    if (!found)
        return std::nullopt;
    return found->seconds();
}

TEST(TrimClipSnapping, PicksNearestCandidateWithinInclusiveBounds) {
    // Keyframes 0, 2, 4 and the track end 5.
    TrimClip clip = clipWithKeyframeSeconds({0, 2, 4, 5});
    struct Case {
        double t, lower, upper;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {4.6, 0, 5, 5},              // the end is a candidate: end points reach the clip's end
        {3, 0, 5, 2},                // a tie keeps the earlier keyframe
        {1, 0, 5, 0},                // tie between 0 and 2
        {3.1, 0, 5, 4},              // just past halfway
        {2.9, 0, 5, 2},              // just before halfway
        {0.5, 2, 4, 2},              // t below the range: the first candidate
        {100, 0, 4.5, 4},            // t above the range: the last candidate
        {-7, 0, 5, 0},               // far below
        {3, 2, 2, 2},                // equal bounds on a keyframe
        {3, 2.5, 2.5, std::nullopt}, // equal bounds between keyframes
        {1, 0.5, 1.5, std::nullopt}, // no keyframe in the window
        {4, 4, 5, 4},                // lower bound inclusive
        {4.9, 2.1, 4, 4},            // upper bound inclusive
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapped(clip, c.t, c.lower, c.upper), c.expected)
            << "t=" << c.t << " within " << c.lower << "..." << c.upper;
}

TEST(TrimClipSnapping, ReturnsTheStoredTimeUnchanged) {
    CMTime odd{1001, 30000, CMTime::Valid | CMTime::HasBeenRounded, 0};
    TrimClip clip = clipWithKeyframes({CMTime::make(0, 30000), odd, CMTime::make(90000, 30000)});
    std::optional<CMTime> found = clip.closestKeyframe(0.04, {0, 3});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value, 1001);
    EXPECT_EQ(found->timescale, 30000);
    EXPECT_EQ(found->flags, odd.flags);
    EXPECT_EQ(found->epoch, 0);
}

TEST(TrimClipSnapping, NonNumericKeyframesAreNeverCandidates) {
    TrimClip clip = clipWithKeyframes(
        {CMTime::invalid(), CMTime::make(2, 1), CMTime::indefinite(), CMTime::make(5, 1)});
    EXPECT_EQ(snapped(clip, 0, -1e9, 1e9), 2.0);
    TrimClip onlyInvalid = clipWithKeyframes({CMTime::invalid(), CMTime::indefinite()});
    EXPECT_EQ(onlyInvalid.closestKeyframe(0, {-1e9, 1e9}), std::nullopt);
    TrimClip empty = clipWithKeyframes({});
    EXPECT_EQ(empty.closestKeyframe(0, {0, 10}), std::nullopt);
}

TEST(TrimClipSnapping, TieOnEqualTimesKeepsTheFirstListed) {
    CMTime a = CMTime::make(2, 1), b = CMTime::make(4, 2); // same instant, other timescale
    TrimClip clip = clipWithKeyframes({a, b, CMTime::make(3, 1)});
    EXPECT_EQ(clip.closestKeyframe(2, {0, 3})->timescale, 1);
}

TEST(TrimClip, LengthIsTheExactTrimDuration) {
    TrimClip clip = clipWithKeyframeSeconds({0, 2, 4, 5});
    EXPECT_DOUBLE_EQ(clip.length(), 5);
    clip.start = CMTime::make(1, 3);
    clip.end = CMTime::make(2, 3);
    EXPECT_DOUBLE_EQ(clip.length(), 1.0 / 3);
    clip.end = clip.start;
    EXPECT_EQ(clip.length(), 0);
    clip.end = CMTime::zero();
    EXPECT_LT(clip.length(), 0);
    clip.end = CMTime::invalid();
    EXPECT_TRUE(std::isnan(clip.length()));
}

TEST(TrimClip, EveryRecordHasAFreshIdAndCopiesKeepIt) {
    TrimClip a = clipWithKeyframeSeconds({0, 1});
    TrimClip b = clipWithKeyframeSeconds({0, 1});
    EXPECT_NE(a.id, b.id);
    TrimClip copy = a;
    EXPECT_EQ(copy.id, a.id);
}

} // namespace
