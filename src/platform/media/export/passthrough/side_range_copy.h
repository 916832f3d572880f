// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/export/passthrough/placed_packets.h"
#include "platform/media/export/passthrough/range_timing.h"

#include <cstdint>
#include <optional>

// The copy of a subtitle or data track's ranges, one after another, from stored samples:
// every sample shown within a range is kept, cut to it (a cue across the range's start
// starts with it, one across its end ends there), and moved with it. Samples decode alone,
// so nothing before a range is needed. Between subtitle cues, and before the first, an
// empty cue fills the time, as a text track must show something at every moment (the
// muxer would add those itself, unknown to the count of what was written).
class SideRangeCopy {
public:
    SideRangeCopy(PlacedPackets& placed, bool subtitles)
        : m_placed(placed), m_subtitles(subtitles) {}

    void beginRange(const RangeTiming& timing) {
        m_timing = timing;
        m_reach = {};
    }
    // Places the source's next sample or leaves it out; false once it begins after the
    // range (it is not placed).
    bool place(AVPacket* packet);

    const RangeReach& reach() const { return m_reach; }

private:
    void fillUpTo(int64_t at);

    PlacedPackets& m_placed;
    bool m_subtitles;
    RangeTiming m_timing;
    RangeReach m_reach;
    int64_t m_end = 0; // where the last placed sample ends, in the output
};
