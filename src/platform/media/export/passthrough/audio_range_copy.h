// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/export/passthrough/placed_packets.h"
#include "platform/media/export/passthrough/range_timing.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The copy of an audio track's ranges, one after another, from stored packets. The packets
// that overlap each range follow one another without gaps, each within half a packet of
// where the range puts it, the first preceded by the packets its decoding needs (the
// codec's preroll): in the first range they lie before the output's start, where the
// container's edit list hides them; at a seam they take the place of at most 30 ms of the
// earlier range's end (as much of the preroll as fits).
class AudioRangeCopy {
public:
    explicit AudioRangeCopy(PlacedPackets& placed) : m_placed(placed) {}

    // Starts the next range, of a stream with the parameters `source`; `anotherFollows`
    // when a later range of the track will join this one's end.
    void beginRange(const RangeTiming& timing, const AVCodecParameters& source,
                    bool anotherFollows);
    // Places the source's next packet, holds it as preroll, or leaves it out; false once
    // the packet begins after the range (it is not placed).
    bool place(AVPacket* packet);
    // The source has no packets after those given.
    void endOfSource() { startWithHeldLead(); }
    // The track's last range has ended: what waited at its end goes out.
    void finish() { settleTail(); }

    const RangeReach& reach() const { return m_reach; }

private:
    // Where a range's first packet goes and what goes before it: the last `count` held
    // packets, after the earlier range's placed audio of which the tail from `keptTail` on
    // gives way.
    struct Start {
        size_t count = 0;
        size_t keptTail = 0;
        int64_t at = 0;
    };

    bool placeBeforeStart(AVPacket* packet, int64_t pts);
    void followOn(AVPacket* packet, int64_t pts);
    bool startRange(AVPacket* first);
    std::optional<Start> seamStart(const std::vector<int64_t>& lengths, int64_t ideal,
                                   int64_t half) const;
    std::vector<int64_t> heldLengths(const AVPacket* first) const;
    void placeHeld(const std::vector<int64_t>& lengths, const Start& start);
    void holdPreroll(AVPacket* packet);
    void startWithHeldLead();
    void keep(AVPacket* packet, int64_t ideal);
    void settleTail();
    int64_t seamAllowance() const;

    PlacedPackets& m_placed;
    RangeTiming m_timing;
    bool m_anotherFollows = false;
    RangeReach m_reach;
    bool m_preroll = false;      // whether the codec needs packets before the first
    int64_t m_prerollWanted = 0; // the stated preroll, in the source's time base
    std::deque<Packet> m_prerollPackets;
    struct TailPacket {
        Packet packet;
        int64_t ideal = 0; // its place on the timeline, before it followed on
    };
    std::deque<TailPacket> m_tail;     // placed audio that the next range's preroll may replace
    std::optional<int64_t> m_audioEnd; // where the last placed packet ends
    int64_t m_audioLength = 0;         // and its duration
};
