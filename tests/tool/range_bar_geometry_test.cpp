// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/range_bar_geometry.h"

#include "support/test_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the conversion between a time in a clip and a position on its range bar, in both
// directions. A bar is given as first time, last time and width, with 10 points kept free at each
// end. Two tables share one row type, one read from time to position and the other back, and a
// last test runs a time through both conversions. NaN stands in the tables as an input that must
// still give a defined result.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct Mapping {
    const char* what;
    RangeBarGeometry bar;
    double t;
    double x;
};

// Two suites over the same row type, because pinning cannot be undone: position 0 gives the first
// time, but the first time gives position 10.
class TimeToPosition : public ::testing::TestWithParam<Mapping> {};
class PositionToTime : public ::testing::TestWithParam<Mapping> {};

} // namespace

TEST_P(TimeToPosition, Maps) {
    const Mapping& row = GetParam();
    EXPECT_NEAR(row.bar.x(row.t), row.x, 1e-9) << row.what;
}

const Mapping timeRows[] = {Mapping{"2.5 s on a 220-wide bar over 0-10 s", {0, 10, 220}, 2.5, 60},
                            Mapping{"the first time at the left inset", {0, 10, 220}, 0, 10},
                            Mapping{"the last time at the right inset", {0, 10, 220}, 10, 210},
                            Mapping{"before the first time pins left", {2, 10, 220}, 1, 10},
                            Mapping{"after the last time pins right", {0, 10, 220}, 12, 210},
                            Mapping{"NaN counts as the first time", {0, 10, 220}, notANumber, 10},
                            Mapping{"a clip starting late", {4, 8, 120}, 6, 60},
                            Mapping{"a bar narrower than 21 keeps one point", {0, 10, 15}, 10, 11},
                            Mapping{"a zero-width bar keeps one point", {0, 10, 0}, 5, 10.5},
                            Mapping{"a zero-length clip spans 1 ms", {3, 3, 220}, 3.0005, 110},
                            Mapping{"a reversed clip spans 1 ms", {5, 3, 220}, 5.001, 210}};
INSTANTIATE_TEST_SUITE_P(RangeBarGeometry, TimeToPosition, ::testing::ValuesIn(timeRows),
                         NameFromWhat());

TEST_P(PositionToTime, Maps) {
    const Mapping& row = GetParam();
    EXPECT_NEAR(row.bar.time(row.x), row.t, 1e-9) << row.what;
}

// Here x is the input and t the expected result: 160 gives (160 − 10) / 200 × 10 = 7.5 s.
// Positions within the insets or beyond the bar give the nearest end.
const Mapping positionRows[] = {
    Mapping{"a click at 160 on a 220-wide bar over 0-10 s", {0, 10, 220}, 7.5, 160},
    Mapping{"a click at 0 pins to the first time", {0, 10, 220}, 0, 0},
    Mapping{"a click at the full width pins to the last", {0, 10, 220}, 10, 220},
    Mapping{"far outside to the right", {0, 10, 220}, 10, 5000},
    Mapping{"NaN counts as the left end", {2, 10, 220}, 2, notANumber},
    Mapping{"a clip starting late", {4, 8, 120}, 6, 60},
    Mapping{"a narrow bar", {0, 10, 15}, 10, 11},
    Mapping{"a zero-length clip", {3, 3, 220}, 3.0005, 110}};
INSTANTIATE_TEST_SUITE_P(RangeBarGeometry, PositionToTime, ::testing::ValuesIn(positionRows),
                         NameFromWhat());

TEST(RangeBarGeometry, PositionAndTimeRoundTrip) {
    const RangeBarGeometry bar{1.5, 181.25, 733};
    // Every t lies within the bar's times, so nothing is pinned and the round trip must return it.
    for (double t = 1.5; t <= 181.25; t += 7.3)
        EXPECT_NEAR(bar.time(bar.x(t)), t, 1e-9);
}
