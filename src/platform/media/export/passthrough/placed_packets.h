// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"

#include <cstddef>
#include <deque>
#include <vector>

// The packets of one output track placed in output timing and order, waiting to be handed
// out. Packet structures are reused: a long file has hundreds of thousands.
class PlacedPackets {
public:
    explicit PlacedPackets(int streamIndex) : m_streamIndex(streamIndex) {}

    // The packet moved into a structure of our own, marked for the output stream.
    Packet take(AVPacket* packet);
    // A packet that goes out, after those placed before it.
    void push(Packet packet) { m_ready.push_back(std::move(packet)); }
    void push(AVPacket* packet) { push(take(packet)); }
    // A taken packet that is not written after all.
    void discard(Packet packet);

    bool empty() const { return m_ready.empty(); }
    size_t size() const { return m_ready.size(); }
    AVPacket* back() const { return m_ready.back().get(); }
    // Moves the earliest placed packet into `packet`.
    void popFront(AVPacket* packet);

private:
    int m_streamIndex;
    std::deque<Packet> m_ready;
    std::vector<Packet> m_spare; // handed out, ready for reuse
};
