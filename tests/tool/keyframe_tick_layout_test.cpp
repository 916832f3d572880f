// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/keyframe_tick_layout.h"

#include "support/test_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks where keyframe ticks are drawn on a bar and which of them count as inside the trimmed
// range. Each row gives keyframe times, a bar width and a range, and the test compares the
// resulting ticks one by one with the expected ones. The bar covers 0 to 10 s in every row, with
// 10 points kept free at each end.
struct TickCase {
    const char* what;
    std::vector<double> keyframes;
    double width; // of a bar over 0…10 s
    // The trimmed range in seconds; a keyframe exactly on either end counts as inside.
    double start, end;
    std::vector<KeyframeTick> expected;
};

class KeyframeTicks : public testing::TestWithParam<TickCase> {};

TEST_P(KeyframeTicks, LieAtTheirTimesOnTheBar) {
    const TickCase& row = GetParam();
    const std::vector<KeyframeTick> ticks =
        keyframeTicks(row.keyframes, {0, 10, row.width}, row.start, row.end);
    // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(ticks.size(), row.expected.size());
    for (size_t i = 0; i < ticks.size(); ++i) {
        // Adds the tick's index to a failure message, as the two checks below do not show it.
        SCOPED_TRACE(i);
        // Positions come from floating-point arithmetic, such as 10 + 20 × 3.96 = 89.2, so they
        // are compared with a tolerance.
        EXPECT_NEAR(ticks[i].x, row.expected[i].x, 1e-9);
        EXPECT_EQ(ticks[i].inRange, row.expected[i].inRange);
    }
}

// A merged tick keeps the position of its first keyframe but takes its range state from them all:
// 3.96 s lies at 89.2 and is outside a range from 4 s, yet 4 s at 90 is only 0.8 points on, so the
// one tick at 89.2 is in range.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyframeTicks,
    testing::Values(
        // Inner width 200: x = 10 + 20 t.
        TickCase{"every keyframe at x of its time",
                 {0, 2.5, 10},
                 220,
                 0,
                 10,
                 {{10, true}, {60, true}, {210, true}}},
        TickCase{"outside the trimmed range quieter, its ends inside",
                 {0, 2, 4, 6, 8},
                 220,
                 2,
                 6,
                 {{10, false}, {50, true}, {90, true}, {130, true}, {170, false}}},
        // 0.05 s is 1 point on: merged into the tick before; 0.1 s is 2 points on: kept;
        // 0.14 s is 0.8 points past that one: merged.
        TickCase{"ticks under 2 points apart merge",
                 {0, 0.05, 0.1, 0.14},
                 220,
                 0,
                 10,
                 {{10, true}, {12, true}}},
        TickCase{"a merged tick is in the range when any of its keyframes is",
                 {3.96, 4, 9},
                 220,
                 4,
                 10,
                 {{89.2, true}, {190, true}}},
        // Inner width 1: every keyframe within 2 points.
        TickCase{
            "a bar narrower than its insets keeps one tick", {0, 5, 10}, 15, 0, 10, {{10, true}}},
        TickCase{"no keyframes, no ticks", {}, 220, 0, 10, {}}),
    NameFromWhat());

} // namespace
