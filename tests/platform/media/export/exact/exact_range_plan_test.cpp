// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/exact/exact_range_plan.h"

#include "support/test_names.h"

#include <gtest/gtest.h>

namespace {

// Frames at 30 per second; keyframes at frames 0, 30 and 60, the track ending at 90.
CMTime frame(int64_t number) {
    // 512 units of 1/15360 second are one frame, so frame(30) has the value 15360, one second.
    return CMTime::make(number * 512, 15360);
}

// The last entry is the track's end, not a keyframe. With it in the list, a range that runs to the
// end can be copied up to there.
const std::vector<CMTime> keyframes = {frame(0), frame(30), frame(60), frame(90)};

struct Frames {
    int64_t from = -1; // -1: no such piece
    int64_t to = -1;
};

struct Row {
    const char* what;
    Frames range;
    Frames head, copied, tail;
};

Frames framesOf(const std::optional<CMTimeRange>& piece) {
    if (!piece)
        return {};
    // Undoes frame() and so holds only for times still in its timescale of 15360; the planner must
    // not convert them.
    return {piece->start.value / 512, piece->end().value / 512};
}

class ExactRangePlanning : public ::testing::TestWithParam<Row> {};

} // namespace

TEST_P(ExactRangePlanning, CopiesFromTheFirstKeyframeToTheLastAndReencodesTheRest) {
    const Row& row = GetParam();
    const ExactRangePlan plan = planExactRange(
        keyframes, CMTimeRange::fromStartEnd(frame(row.range.from), frame(row.range.to)));
    for (const auto& [name, got, wanted] : {std::tuple{"head", framesOf(plan.head), row.head},
                                            std::tuple{"copied", framesOf(plan.copied), row.copied},
                                            std::tuple{"tail", framesOf(plan.tail), row.tail}}) {
        EXPECT_EQ(got.from, wanted.from) << name;
        EXPECT_EQ(got.to, wanted.to) << name;
    }
    // A missing piece has from at -1, so this expects true just when there is neither head nor
    // tail.
    EXPECT_EQ(plan.copiedWhole(), row.head.from < 0 && row.tail.from < 0);
}

// For 10 to 75 the keyframes inside are 30 and 60: the copy lies between them, and the frames
// before and after are re-encoded. For 10 to 45 only 30 is inside, so a copy would start and end
// there; it is dropped, and head and tail meet at 30. Without a keyframe inside, the whole range
// counts as the head.
INSTANTIATE_TEST_SUITE_P(
    ExactRangePlan, ExactRangePlanning,
    ::testing::Values(
        Row{"both ends between keyframes", {10, 75}, {10, 30}, {30, 60}, {60, 75}},
        Row{"one keyframe inside: no copy", {10, 45}, {10, 30}, {}, {30, 45}},
        Row{"no keyframe inside: all re-encoded", {35, 50}, {35, 50}, {}, {}},
        Row{"ending on the next keyframe is still none inside", {35, 60}, {35, 60}, {}, {}},
        Row{"starts on a keyframe", {30, 75}, {}, {30, 60}, {60, 75}},
        Row{"the frame before a keyframe starts it", {29, 60}, {29, 30}, {30, 60}, {}},
        Row{"ends one frame after a keyframe", {0, 61}, {}, {0, 60}, {60, 61}},
        Row{"keyframe to keyframe: copied as it is", {30, 60}, {}, {30, 60}, {}},
        Row{"to the track end", {5, 90}, {5, 30}, {30, 90}, {}},
        Row{"a single frame", {44, 45}, {44, 45}, {}, {}}),
    NameFromWhat());

TEST(ExactRangePlan, AnEmptyOrUnknownRangeGivesNothing) {
    // Besides the empty and the invalid range, one runs backwards, from 20 to 10; it too must give
    // no pieces.
    for (const CMTimeRange& range :
         {CMTimeRange::fromStartEnd(frame(10), frame(10)), CMTimeRange::invalid(),
          CMTimeRange::fromStartEnd(frame(20), frame(10))}) {
        const ExactRangePlan plan = planExactRange(keyframes, range);
        EXPECT_FALSE(plan.head || plan.copied || plan.tail);
    }
    // Without keyframes the whole range is re-encoded.
    const ExactRangePlan plan = planExactRange({}, CMTimeRange::fromStartEnd(frame(3), frame(9)));
    // An assertion that stops the test, since the next line reads through head.
    ASSERT_TRUE(plan.head);
    EXPECT_EQ(plan.head->start, frame(3));
    EXPECT_FALSE(plan.copied || plan.tail);
}
