// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/types/cm_time_range.h"

#include <gtest/gtest.h>

namespace {

// Checks the arithmetic of CMTimeRange: building one from its ends or from a duration, membership,
// validity and intersection. The helper s() makes a time from a value and a timescale, so s(9, 2)
// is 4.5 s, and times of different timescales mix freely because CMTime compares them exactly.
CMTime s(int64_t value, int32_t timescale = 1) {
    return CMTime::make(value, timescale);
}

TEST(CMTimeRange, StartEndAndDuration) {
    CMTimeRange range = CMTimeRange::fromStartEnd(s(2), s(9, 2));
    EXPECT_EQ(range.duration, s(5, 2));
    EXPECT_EQ(range.end(), s(9, 2));
    EXPECT_TRUE(range.isValid());
    EXPECT_FALSE(range.isEmpty());
    EXPECT_TRUE(CMTimeRange::make(s(3), CMTime::zero()).isEmpty());
}

// The range is half-open, so of two ranges that touch, only the later one contains the shared
// time.
TEST(CMTimeRange, ContainsStartButNotEnd) {
    CMTimeRange range = CMTimeRange::make(s(0), s(9));
    EXPECT_TRUE(range.containsTime(s(0)));
    EXPECT_TRUE(range.containsTime(s(8999, 1000)));
    EXPECT_FALSE(range.containsTime(s(9)));
    // Just 1/90000 s before the start is already outside.
    EXPECT_FALSE(range.containsTime(s(-1, 90000)));
    EXPECT_FALSE(range.containsTime(CMTime::invalid()));
}

// A range needs a valid start and a duration that is not negative. An infinite duration is
// accepted and an indefinite one is not; zero is valid, though empty.
TEST(CMTimeRange, Validity) {
    EXPECT_FALSE(CMTimeRange::invalid().isValid());
    EXPECT_FALSE(CMTimeRange::make(s(0), s(-1)).isValid());
    EXPECT_FALSE(CMTimeRange::make(CMTime::invalid(), s(1)).isValid());
    EXPECT_TRUE(CMTimeRange::make(s(0), CMTime::positiveInfinity()).isValid());
    EXPECT_FALSE(CMTimeRange::make(s(0), CMTime::indefinite()).isValid());
    EXPECT_TRUE(CMTimeRange::make(s(0), CMTime::zero()).isValid());
}

TEST(CMTimeRange, Intersection) {
    struct Case {
        CMTimeRange a, b, expected;
    };
    const Case cases[] = {
        {CMTimeRange::fromStartEnd(s(0), s(5)), CMTimeRange::fromStartEnd(s(3), s(9)),
         CMTimeRange::fromStartEnd(s(3), s(5))},
        {CMTimeRange::fromStartEnd(s(0), s(9)), CMTimeRange::fromStartEnd(s(1, 3), s(2)),
         CMTimeRange::fromStartEnd(s(1, 3), s(2))},
        // Touching or apart: empty, at the later start.
        {CMTimeRange::fromStartEnd(s(0), s(2)), CMTimeRange::fromStartEnd(s(2), s(4)),
         CMTimeRange::make(s(2), CMTime::zero())},
        {CMTimeRange::fromStartEnd(s(5), s(6)), CMTimeRange::fromStartEnd(s(0), s(1)),
         CMTimeRange::make(s(5), CMTime::zero())},
    };
    for (const Case& c : cases) {
        CMTimeRange result = c.a.intersection(c.b);
        // Start and duration are compared separately, so an empty result is also held to its
        // position, not just to being empty.
        EXPECT_EQ(result.start, c.expected.start) << result.start.description();
        EXPECT_EQ(result.duration, c.expected.duration) << result.duration.description();
        // Swapping the operands must not move the start: for [5, 6) and [0, 1) it is 5 either way.
        EXPECT_EQ(c.b.intersection(c.a).start, result.start);
    }
    // An invalid operand makes the result invalid, which differs from the valid but empty range of
    // operands that lie apart.
    EXPECT_FALSE(CMTimeRange::invalid().intersection(CMTimeRange::make(s(0), s(1))).isValid());
}

} // namespace
