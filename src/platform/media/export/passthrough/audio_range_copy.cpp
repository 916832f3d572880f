// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/audio_range_copy.h"

#include "platform/media/export/export_source.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavutil/mathematics.h>
}

void AudioRangeCopy::beginRange(const RangeTiming& timing, const AVCodecParameters& source,
                                bool anotherFollows) {
    m_timing = timing;
    m_anotherFollows = anotherFollows;
    m_reach = {};
    m_preroll = needsPreroll(source);
    m_prerollWanted = source.sample_rate > 0
                          ? av_rescale_q(source.seek_preroll, AVRational{1, source.sample_rate},
                                         timing.sourceTimeBase)
                          : 0;
    m_prerollPackets.clear();
}

bool AudioRangeCopy::place(AVPacket* packet) {
    const int64_t pts = shownAt(packet);
    if (pts == AV_NOPTS_VALUE)
        return true;
    if (pts >= m_timing.end) {
        startWithHeldLead();
        return false;
    }
    // Hidden by the source's edit list: at most the preroll of what is shown.
    if ((packet->flags & AV_PKT_FLAG_DISCARD) &&
        (m_reach.started || pts + packet->duration > m_timing.start))
        return true;
    if (!m_reach.started) {
        if (!placeBeforeStart(packet, pts))
            startRange(packet);
        return true;
    }
    followOn(packet, pts);
    return true;
}

// Before the range, or at a seam beginning before it: what the range's first packet may
// need to decode right. In the first range a packet that holds the range's first samples
// is itself the first, since the edit list hides the part before the range; at a seam
// nothing hides it. False when the packet starts the range.
bool AudioRangeCopy::placeBeforeStart(AVPacket* packet, int64_t pts) {
    const bool before = pts + packet->duration <= m_timing.start ||
                        (m_audioEnd && m_preroll && pts < m_timing.start);
    if (before && m_preroll)
        holdPreroll(packet);
    return before;
}

// Packets follow one another; each keeps within half a packet of its place on the
// timeline, so no offset builds up. A stream's last packet may state fewer samples than it
// holds: half of the one before it counts then.
void AudioRangeCopy::followOn(AVPacket* packet, int64_t pts) {
    m_reach.note(pts, packet->duration);
    const int64_t duration = m_timing.outputDuration(packet);
    const int64_t ideal = m_timing.toOutput(pts);
    const int64_t half = std::max(duration, m_audioLength) / 2;
    if (ideal < *m_audioEnd - half)
        return;
    const int64_t placed = ideal <= *m_audioEnd + half ? *m_audioEnd : ideal;
    m_audioEnd = placed + duration;
    m_audioLength = duration;
    m_timing.retime(packet, placed, placed);
    keep(packet, ideal);
}

// A placed packet near the end of a range that another follows may give way to that
// range's preroll; it waits in the tail until the next range has started.
void AudioRangeCopy::keep(AVPacket* packet, int64_t ideal) {
    const bool mayGiveWay =
        m_anotherFollows && ideal >= m_timing.toOutput(m_timing.end) - seamAllowance();
    if (!mayGiveWay) {
        settleTail();
        m_placed.push(packet);
        return;
    }
    m_tail.push_back({m_placed.take(packet), ideal});
}

void AudioRangeCopy::settleTail() {
    for (TailPacket& placed : m_tail)
        m_placed.push(std::move(placed.packet));
    m_tail.clear();
}

// How much of a range's end the next range's preroll may take the place of at a seam.
int64_t AudioRangeCopy::seamAllowance() const {
    return av_rescale_q(30, AVRational{1, 1000}, m_timing.outputTimeBase);
}

// A range whose only packet began before it (at a seam, where it was held as a preroll)
// starts with that packet when none follows.
void AudioRangeCopy::startWithHeldLead() {
    if (m_reach.started || m_prerollPackets.empty())
        return;
    const AVPacket* last = m_prerollPackets.back().get();
    if (last->pts + last->duration <= m_timing.start)
        return;
    Packet lead = std::move(m_prerollPackets.back());
    m_prerollPackets.pop_back();
    startRange(lead.get());
}

// Keeps the last packets before the range, as many as the codec needs before it decodes
// the first packet of the range right: one packet, or its stated preroll.
void AudioRangeCopy::holdPreroll(AVPacket* packet) {
    Packet held = makePacket();
    av_packet_move_ref(held.get(), packet);
    m_prerollPackets.push_back(std::move(held));
    int64_t covered = 0;
    for (const Packet& kept : m_prerollPackets)
        covered += kept->duration;
    while (m_prerollPackets.size() > 1 &&
           covered - m_prerollPackets.front()->duration >= std::max<int64_t>(m_prerollWanted, 1)) {
        covered -= m_prerollPackets.front()->duration;
        m_prerollPackets.pop_front();
    }
}

// The output length of each held packet: what it decodes to, which is no more than the
// packet after it holds. A packet may state more: a track that starts after the video
// without an edit list states the lead-in as its first packet's duration, and a packet a
// fragmented file gives no duration gets the time to the next one.
std::vector<int64_t> AudioRangeCopy::heldLengths(const AVPacket* first) const {
    std::vector<int64_t> lengths(m_prerollPackets.size());
    int64_t after = first->duration;
    for (size_t i = m_prerollPackets.size(); i-- > 0;) {
        const int64_t stated = m_prerollPackets[i]->duration;
        const int64_t length = stated > 0 && (after <= 0 || stated < after) ? stated : after;
        lengths[i] = av_rescale_q(std::max<int64_t>(length, 0), m_timing.sourceTimeBase,
                                  m_timing.outputTimeBase);
        after = length;
    }
    return lengths;
}

// At a seam the packets follow on from the earlier range: the packets of its tail that
// begin within the seam allowance of the range's start may give way to as much of the
// preroll as fits, so that the range's first packet lands within half a packet of its
// place. Without room for any preroll the first packet follows on by itself. Where the
// earlier range's audio ends before the range's (a clip without audio, audio that starts
// late) a gap stays between them.
std::optional<AudioRangeCopy::Start> AudioRangeCopy::seamStart(const std::vector<int64_t>& lengths,
                                                               int64_t ideal, int64_t half) const {
    std::vector<std::pair<int64_t, size_t>> boundaries{{*m_audioEnd, m_tail.size()}};
    for (size_t i = m_tail.size(); i-- > 0;) {
        if (m_timing.placedStart - m_tail[i].ideal > seamAllowance())
            break;
        boundaries.emplace_back(m_tail[i].packet->pts, i);
    }
    const size_t held = lengths.size();
    auto lead = [&](size_t count) {
        int64_t total = 0;
        for (size_t i = held - count; i < held; ++i)
            total += lengths[i];
        return total;
    };
    for (size_t count = held + 1; count-- > 0;)
        for (const auto& [boundary, kept] : boundaries)
            if (std::llabs(boundary + lead(count) - ideal) <= half)
                return Start{count, kept, boundary + lead(count)};
    if (*m_audioEnd > ideal)
        return std::nullopt;
    size_t count = held;
    while (count > 0 && ideal - lead(count) < *m_audioEnd)
        --count;
    return Start{count, m_tail.size(), ideal};
}

// Places the range's first packet, with the held packets its decoding needs before it. In
// the first range it goes exactly at its place and the preroll lies before the output's
// start, where the container's edit list hides it, as the source hid its own priming.
// False when the packet has no place at a seam (the earlier range's audio reaches past
// it): it is held, and the next one starts the range.
bool AudioRangeCopy::startRange(AVPacket* first) {
    const int64_t ideal = m_timing.toOutput(shownAt(first));
    const int64_t duration = m_timing.outputDuration(first);
    const std::vector<int64_t> lengths = heldLengths(first);
    Start start{lengths.size(), m_tail.size(), ideal};
    if (m_audioEnd) {
        const int64_t length = std::max(duration, lengths.empty() ? 0 : lengths.back());
        const std::optional<Start> seam = seamStart(lengths, ideal, length / 2);
        if (!seam) {
            if (m_preroll)
                holdPreroll(first);
            return false;
        }
        start = *seam;
    }
    while (m_tail.size() > start.keptTail) {
        m_placed.discard(std::move(m_tail.back().packet));
        m_tail.pop_back();
    }
    settleTail();
    placeHeld(lengths, start);
    m_reach.started = true;
    m_reach.note(shownAt(first), first->duration);
    m_timing.retime(first, start.at, start.at);
    m_audioEnd = start.at + duration;
    m_audioLength = duration;
    keep(first, ideal);
    return true;
}

// The last `start.count` held packets, back to back up to where the first goes.
void AudioRangeCopy::placeHeld(const std::vector<int64_t>& lengths, const Start& start) {
    int64_t at = start.at;
    for (size_t i = lengths.size() - start.count; i < lengths.size(); ++i)
        at -= lengths[i];
    for (size_t i = lengths.size() - start.count; i < lengths.size(); ++i) {
        AVPacket* held = m_prerollPackets[i].get();
        m_timing.retime(held, at, at);
        held->duration = lengths[i];
        m_placed.push(held);
        at += lengths[i];
    }
    m_prerollPackets.clear();
}
