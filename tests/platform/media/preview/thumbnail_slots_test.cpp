// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/preview/thumbnail_slots.h"

#include "support/test_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how keyframes are shared out over a row of thumbnail slots, and in which order the slots
// are visited. Each SlotCase row goes through one parameterised test that compares the whole list
// from thumbnailSlotTimes(), while seconds() turns whole seconds into the CMTimes the rows need.
// Separate tests cover fractional keyframe times and middleOutOrder().
std::vector<CMTime> seconds(std::initializer_list<int64_t> values) {
    std::vector<CMTime> times;
    for (int64_t value : values)
        times.push_back(CMTime::make(value * 90000, 90000));
    return times;
}

// Slot i has its middle at first + (i + 0.5) * span / slots, in seconds: 0, 10 and 4 put slot 1 at
// 3.75. The expected list has one time per slot, repeats included, and is empty without keyframes
// or slots.
struct SlotCase {
    const char* what;
    std::vector<CMTime> keyframes;
    double first;
    double span;
    int slots;
    std::vector<CMTime> expected;
};

class ThumbnailSlotTimes : public testing::TestWithParam<SlotCase> {};

TEST_P(ThumbnailSlotTimes, EachSlotShowsTheKeyframeNearestItsMiddle) {
    const SlotCase& row = GetParam();
    EXPECT_EQ(thumbnailSlotTimes(row.keyframes, row.first, row.span, row.slots), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThumbnailSlotTimes,
    testing::Values(
        // Middles at 1, 3, 5, 7, 9 s.
        SlotCase{"one keyframe per slot", seconds({0, 2, 4, 6, 8}), 0, 10, 5,
                 seconds({0, 2, 4, 6, 8})},
        // Middles at 2.5 and 7.5: ties between 2 and 3, 7 and 8 go to the earlier.
        SlotCase{"a tie goes to the earlier keyframe", seconds({0, 1, 2, 3, 7, 8, 9}), 0, 10, 2,
                 seconds({2, 7})},
        // Middles at 1.25, 3.75, 6.25, 8.75: sparse keyframes repeat.
        SlotCase{"sparse keyframes are shared by slots", seconds({0, 6}), 0, 10, 4,
                 seconds({0, 6, 6, 6})},
        // Middles at 11 and 13 s of a clip starting at 10.
        SlotCase{"a clip that starts late", seconds({10, 12, 14}), 10, 4, 2, seconds({10, 12})},
        SlotCase{"no keyframes", {}, 0, 10, 3, {}},
        SlotCase{"no slots", seconds({0, 5}), 0, 10, 0, {}}),
    NameFromWhat());

// The middles are 0.5 and 1.5 s, nearest to about 0.033 and 1.034 s. CMTime equality is exact, so
// a result rounded to another timescale would fail.
TEST(ThumbnailSlotTimes, KeepsTheKeyframesExactTime) {
    const std::vector<CMTime> keyframes = {CMTime::make(1001, 30000), CMTime::make(31031, 30000)};
    EXPECT_EQ(thumbnailSlotTimes(keyframes, 0, 2, 2), keyframes);
}

// Starts at index (count - 1) / 2, the left of the two middles for an even count, then alternates
// right and left.
TEST(MiddleOutOrder, StartsInTheMiddleAndCoversEverySlotOnce) {
    EXPECT_EQ(middleOutOrder(5), (std::vector<int>{2, 3, 1, 4, 0}));
    EXPECT_EQ(middleOutOrder(4), (std::vector<int>{1, 2, 0, 3}));
    EXPECT_EQ(middleOutOrder(1), (std::vector<int>{0}));
    EXPECT_TRUE(middleOutOrder(0).empty());
}

} // namespace
