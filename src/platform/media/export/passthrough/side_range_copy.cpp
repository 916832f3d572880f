// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/side_range_copy.h"

#include "platform/media/av/media_error.h"

#include <algorithm>
#include <cstring>

// Clips each sample to the range, moves it to output time and queues it, filling the gap before a
// subtitle cue first so that the queue stays in time order. m_end is kept from range to range, so
// a gap between two ranges is filled as well.
bool SideRangeCopy::place(AVPacket* packet) {
    const int64_t shown = shownAt(packet);
    if (shown == AV_NOPTS_VALUE)
        return true; // a sample with no time has no place
    if (shown >= m_timing.end)
        return false;
    const int64_t duration = std::max<int64_t>(packet->duration, 0);
    // A sample ending at the start is outside, but one of no duration exactly at the start is
    // kept.
    if (shown + duration <= m_timing.start && !(duration == 0 && shown == m_timing.start))
        return true;
    m_reach.started = true;
    m_reach.note(shown, duration);
    const int64_t from = m_timing.toOutput(std::max(shown, m_timing.start));
    const int64_t to = m_timing.toOutput(std::min(shown + duration, m_timing.end));
    if (m_subtitles)
        fillUpTo(from);
    packet->pts = from;
    packet->dts = from;
    packet->duration = to - from;
    packet->time_base = m_timing.outputTimeBase;
    packet->flags |= AV_PKT_FLAG_KEY;
    m_placed.push(packet);
    m_end = std::max(m_end, to);
    return true;
}

// An empty cue (a text of length zero) from where the last one ended to `at`.
void SideRangeCopy::fillUpTo(int64_t at) {
    if (at <= m_end)
        return;
    Packet empty = makePacket();
    checkAv(av_new_packet(empty.get(), 2), outputFileContext);
    std::memset(empty->data, 0, 2);
    empty->pts = m_end;
    empty->dts = m_end;
    empty->duration = at - m_end;
    empty->time_base = m_timing.outputTimeBase;
    empty->flags |= AV_PKT_FLAG_KEY;
    // The push moves the contents into the queue's own structure; only the emptied shell is freed
    // on return.
    m_placed.push(empty.get());
    m_end = at;
}
