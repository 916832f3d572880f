// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/export/passthrough/placed_packets.h"

#include <cstdint>
#include <ostream>
#include <vector>

// Synthetic stored packets for the range copies: each carries one byte, its id, so that a
// test can tell which source packet landed where.
struct StoredPacket {
    int id = 0;
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 1;
    int flags = 0; // AV_PKT_FLAG_KEY, AV_PKT_FLAG_DISCARD
};

// A placed packet as the test sees it: which one, and where it went in the output.
struct PlacedPacket {
    int id = 0;
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 0;
    bool operator==(const PlacedPacket&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlacedPacket& packet) {
    return out << "#" << packet.id << " pts " << packet.pts << " dts " << packet.dts << " for "
               << packet.duration;
}

inline Packet storedPacket(const StoredPacket& stored) {
    Packet packet = makePacket();
    if (av_new_packet(packet.get(), 1) < 0)
        throw MediaError("a test packet", AVERROR(ENOMEM));
    packet->data[0] = static_cast<uint8_t>(stored.id);
    packet->pts = stored.pts;
    packet->dts = stored.dts;
    packet->duration = stored.duration;
    packet->flags = stored.flags;
    return packet;
}

// Everything placed so far, in output order.
inline std::vector<PlacedPacket> drain(PlacedPackets& placed) {
    std::vector<PlacedPacket> out;
    Packet packet = makePacket();
    while (!placed.empty()) {
        placed.popFront(packet.get());
        out.push_back({packet->data[0], packet->pts, packet->dts, packet->duration});
    }
    return out;
}
