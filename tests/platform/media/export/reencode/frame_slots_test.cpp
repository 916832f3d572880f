// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/frame_slots.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FrameSlots, FirstSlotAtOrAfterIsExact) {
    struct Case {
        CMTime time;
        CMTime frameDuration;
        int64_t slot;
    };
    const Case cases[] = {
        {CMTime::make(0, 1), CMTime::make(2000, 60000), 0},
        // On a slot boundary, in another timescale: that slot, not the next.
        {CMTime::make(1, 3), CMTime::make(2000, 60000), 10},
        {CMTime::make(10001, 30000), CMTime::make(2000, 60000), 11},
        // 29.97 fps: 1001 s hold exactly 30000 frames.
        {CMTime::make(1001, 1), CMTime::make(1001, 30000), 30000},
        {CMTime::make(1001 * 90000 + 1, 90000), CMTime::make(1001, 30000), 30001},
        // A two-hour timeline in a fine timescale stays exact.
        {CMTime::make(int64_t{7200} * 90000 * 1000, 90000 * 1000), CMTime::make(2400, 60000),
         180000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstSlotAtOrAfter(c.time, c.frameDuration), c.slot)
            << c.time.value << "/" << c.time.timescale;
}

// The slots each picture fills, for pictures at `times` in slots [first, end).
std::vector<int64_t> fill(int64_t first, int64_t end, double slotSeconds,
                          const std::vector<double>& times) {
    SlotSchedule schedule(first, end, slotSeconds);
    std::vector<int64_t> filled(times.size(), 0);
    for (size_t i = 0; i < times.size(); ++i) {
        const int64_t before = schedule.pictureAt(times[i]);
        filled[i == 0 ? 0 : i - 1] += before;
    }
    filled.back() += schedule.end();
    EXPECT_EQ(schedule.nextSlot(), end);
    return filled;
}

std::vector<double> pictureTimes(double start, double rate, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(start + i / rate);
    return times;
}

TEST(FrameSlots, EachSlotShowsTheLatestPictureDueByItsMiddle) {
    struct Case {
        const char* what;
        int64_t first;
        int64_t end;
        double slotSeconds;
        std::vector<double> times;
        std::vector<int64_t> filled;
    };
    const Case cases[] = {
        {"same rate: one slot each", 0, 4, 1.0 / 30, pictureTimes(0, 30, 4), {1, 1, 1, 1}},
        // 30 pictures a second into 25 slots: one in six is dropped.
        {"faster source drops", 0, 5, 1.0 / 25, pictureTimes(0.001, 30, 6), {1, 1, 1, 0, 1, 1}},
        // 2 pictures a second into 4 slots a second: each shows twice.
        {"slower source repeats", 0, 8, 0.25, pictureTimes(0, 2, 4), {2, 2, 2, 2}},
        {"a late first picture fills the slots before it", 0, 4, 0.25, {0.6, 0.75}, {3, 1}},
        {"the last picture fills the slots after it", 0, 6, 0.25, {0, 0.25}, {1, 5}},
        {"pictures past the end fill nothing", 0, 2, 0.25, {0, 0.25, 0.5, 0.75}, {1, 1, 0, 0}},
        // A later segment goes on from where the one before ended.
        {"a later segment", 30, 33, 1.0 / 30, pictureTimes(1, 30, 3), {1, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill(c.first, c.end, c.slotSeconds, c.times), c.filled) << c.what;
}

} // namespace
