// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/stream_time.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/avutil.h>
}

// Converts between stream ticks and CMTime, with expected values worked out by hand, and checks
// that what cannot be expressed becomes invalid or AV_NOPTS_VALUE.
TEST(StreamTime, ConvertsExactlyBothWays) {
    EXPECT_EQ(timeFromStream(15360, {1, 15360}), CMTime::make(1, 1));
    EXPECT_EQ(timeFromStream(15360, {1, 15360}).timescale, 15360);
    // 3 ticks of 1001/30000 s: the numerator goes into the value, 3 * 1001 = 3003.
    EXPECT_EQ(timeFromStream(3, {1001, 30000}), CMTime::make(3003, 30000));
    EXPECT_EQ(timeFromStream(-512, {1, 15360}).value, -512);
    EXPECT_FALSE(timeFromStream(AV_NOPTS_VALUE, {1, 15360}).isValid());
    EXPECT_FALSE(timeFromStream(INT64_MAX, {2, 3}).isValid()); // does not fit
    EXPECT_FALSE(timeFromStream(1, {0, 1}).isValid());

    EXPECT_EQ(streamTimestamp(CMTime::make(2, 1), {1, 15360}), 30720);
    // A third of a second is 333.33 ticks, rounded to the nearest.
    EXPECT_EQ(streamTimestamp(CMTime::make(1, 3), {1, 1000}), 333);
    EXPECT_EQ(streamTimestamp(CMTime::make(1, 2000), {1, 1000}), 1); // half rounds away
    EXPECT_EQ(streamTimestamp(CMTime::invalid(), {1, 1000}), AV_NOPTS_VALUE);
    EXPECT_EQ(streamTimestamp(CMTime::positiveInfinity(), {1, 1000}), AV_NOPTS_VALUE);
}
