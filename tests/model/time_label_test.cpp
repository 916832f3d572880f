// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/time_label.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks time labels written as minutes, seconds and hundredths, with a dash for times that have
// no label. Minutes run on past 60 instead of turning into hours.
TEST(TimeLabel, FormatsMinutesSecondsAndTruncatedHundredths) {
    struct Case {
        double seconds;
        const char* label;
    };
    // In binary, 0.29 * 100 falls just below 29, so truncation gives 28.
    const Case cases[] = {
        {0, "0:00.00"},        {61.5, "1:01.50"},      {3725.5, "62:05.50"}, {59.999, "0:59.99"},
        {0.29, "0:00.28"},     {12.345, "0:12.34"},    {-0.0, "0:00.00"},    {600, "10:00.00"},
        {0.999999, "0:00.99"}, {6000.01, "100:00.01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeLabel(c.seconds), c.label) << c.seconds;
}

// 1e19 is finite but exceeds the largest signed 64-bit integer.
TEST(TimeLabel, DashForNegativeAndNonFinite) {
    for (double x : {-1.0, -0.001, std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e19})
        EXPECT_EQ(timeLabel(x), "—") << x;
}

} // namespace
