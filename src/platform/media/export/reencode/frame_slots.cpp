// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/frame_slots.h"

#include "platform/media/types/int128.h"

// Maps times to constant-rate output slots: a 128-bit division rounded up finds the first slot
// exactly, and a cursor that only moves forward counts the slots each picture fills.
int64_t firstSlotAtOrAfter(const CMTime& time, const CMTime& frameDuration) {
    const Int128 numerator = static_cast<Int128>(time.value) * frameDuration.timescale;
    const Int128 denominator = static_cast<Int128>(time.timescale) * frameDuration.value;
    Int128 slot = numerator / denominator;
    if (slot * denominator < numerator)
        ++slot;
    return static_cast<int64_t>(slot);
}

SlotSchedule::SlotSchedule(int64_t firstSlot, int64_t endSlot, double slotSeconds)
    : m_next(firstSlot), m_end(endSlot), m_slotSeconds(slotSeconds) {}

int64_t SlotSchedule::pictureAt(double time) {
    const int64_t from = m_next;
    // With 0.04 s slots, slot 0's middle is 0.02, so a picture due at 0.03 leaves that slot to its
    // predecessor and 1 is returned.
    while (m_next < m_end && m_next * m_slotSeconds + m_slotSeconds / 2 < time)
        ++m_next;
    return m_next - from;
}

int64_t SlotSchedule::end() {
    const int64_t from = m_next;
    if (m_next < m_end)
        m_next = m_end;
    return m_next - from;
}
