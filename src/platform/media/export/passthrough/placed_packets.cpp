// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/placed_packets.h"

// Queues one output track's packets and recycles their structures: packets come in through take,
// and popFront or discard puts the emptied structure into m_spare for a later take.
Packet PlacedPackets::take(AVPacket* packet) {
    packet->stream_index = m_streamIndex;
    packet->pos = -1;
    Packet kept = m_spare.empty() ? makePacket() : std::move(m_spare.back());
    if (!m_spare.empty())
        m_spare.pop_back();
    // av_packet_move_ref overwrites its target without releasing it, so a spare must already be
    // blank.
    av_packet_move_ref(kept.get(), packet);
    return kept;
}

void PlacedPackets::discard(Packet packet) {
    av_packet_unref(packet.get());
    m_spare.push_back(std::move(packet));
}

void PlacedPackets::popFront(AVPacket* packet) {
    av_packet_unref(packet);
    av_packet_move_ref(packet, m_ready.front().get());
    m_spare.push_back(std::move(m_ready.front()));
    m_ready.pop_front();
}
