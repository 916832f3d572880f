// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/composition/composition.h"

#include <cstdint>
#include <limits>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

// Where one segment's range lies in its source and in the output, each in its stream's
// time base: the arithmetic that moves a copied packet to its place.
struct RangeTiming {
    AVRational sourceTimeBase{0, 1};
    AVRational outputTimeBase{0, 1};
    int64_t start = 0; // the range in the source
    int64_t end = 0;
    int64_t placedStart = 0; // and in the output
    int64_t placedEnd = 0;

    // Throws MediaError when a bound cannot be given in the stream's time base.
    static RangeTiming of(const CompositionSegment& segment, AVRational sourceTimeBase,
                          AVRational outputTimeBase);

    // A source timestamp of the range, in the output.
    int64_t toOutput(int64_t timestamp) const;
    // The packet's stated duration in the output time base.
    int64_t outputDuration(const AVPacket* packet) const;
    // Gives the packet output timestamps and its duration in the output time base.
    void retime(AVPacket* packet, int64_t pts, int64_t dts) const;
};

// The packet's presentation time, or its decode time when it has none.
int64_t shownAt(const AVPacket* packet);

// How far the packets copied of a range reach in the source: a source that ends before its
// range does was cut short or changed since it was inspected.
struct RangeReach {
    bool started = false;
    int64_t reached = std::numeric_limits<int64_t>::min();
    int64_t lastDuration = 0;

    void note(int64_t pts, int64_t duration);
    // Whether the copy reached `end`, short of it by no more than the last packet's length:
    // a track's stated length may run a little past its last sample (an edit list, a last
    // sample of one tick).
    bool reachesEnd(int64_t end) const;
};
