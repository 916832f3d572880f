// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/cm_time.h"

#include <cstdint>

// A re-encoded video runs at one constant rate: slot n of the output covers the time from
// n to n + 1 frame durations on the composition's timeline.

// The first slot that starts at or after `time`, exactly.
int64_t firstSlotAtOrAfter(const CMTime& time, const CMTime& frameDuration);

// Fills the slots of one segment, from `firstSlot` up to `endSlot`, with the segment's
// pictures as they come in presentation order. A slot shows the latest picture due by the
// middle of the slot; slots before the first picture show the first, and slots after the
// last show the last. So a faster source drops pictures and a slower one repeats them.
class SlotSchedule {
public:
    SlotSchedule(int64_t firstSlot, int64_t endSlot, double slotSeconds);

    // A picture due at `time` (seconds) comes next: the number of slots that the picture
    // before it fills. For the segment's first picture these are the slots before it,
    // which that picture fills too.
    int64_t pictureAt(double time);
    // The segment has no more pictures: the number of slots its last picture fills.
    int64_t end();

    int64_t nextSlot() const { return m_next; }

private:
    int64_t m_next;
    int64_t m_end;
    double m_slotSeconds;
};
