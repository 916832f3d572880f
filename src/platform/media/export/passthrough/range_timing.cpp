// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/range_timing.h"

#include "platform/media/av/media_error.h"
#include "platform/media/av/stream_time.h"

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

// Maps a segment's source timestamps to output ticks and tracks how far its packets reached. The
// bounds are converted once, each in its own stream's time base, and a bound without a value
// throws here, so the later arithmetic never meets AV_NOPTS_VALUE in them.
RangeTiming RangeTiming::of(const CompositionSegment& segment, AVRational sourceTimeBase,
                            AVRational outputTimeBase) {
    RangeTiming timing{sourceTimeBase,
                       outputTimeBase,
                       streamTimestamp(segment.sourceRange.start, sourceTimeBase),
                       streamTimestamp(segment.sourceRange.end(), sourceTimeBase),
                       streamTimestamp(segment.compositionStart, outputTimeBase),
                       streamTimestamp(segment.compositionEnd(), outputTimeBase)};
    if (timing.start == AV_NOPTS_VALUE || timing.end == AV_NOPTS_VALUE ||
        timing.placedStart == AV_NOPTS_VALUE || timing.placedEnd == AV_NOPTS_VALUE)
        throw MediaError(segment.url.filename().string() +
                             ": the range to copy is not representable",
                         AVERROR(EINVAL));
    return timing;
}

// Only the distance from the start is rescaled, so the start lands exactly on placedStart: 3003
// ticks of 1/90000 past it become 1001 ticks of 1/30000.
int64_t RangeTiming::toOutput(int64_t timestamp) const {
    return av_rescale_q(timestamp - start, sourceTimeBase, outputTimeBase) + placedStart;
}

int64_t RangeTiming::outputDuration(const AVPacket* packet) const {
    return av_rescale_q(packet->duration, sourceTimeBase, outputTimeBase);
}

// Expects the duration still in source ticks but pts and dts already in output ticks; a second
// call would scale the duration again.
void RangeTiming::retime(AVPacket* packet, int64_t pts, int64_t dts) const {
    packet->duration = outputDuration(packet);
    packet->pts = pts;
    packet->dts = dts;
    packet->time_base = outputTimeBase;
}

int64_t shownAt(const AVPacket* packet) {
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

void RangeReach::note(int64_t pts, int64_t duration) {
    // Packets may come in decode order, so a later one can end earlier.
    reached = std::max(reached, pts + duration);
    lastDuration = duration;
}

bool RangeReach::reachesEnd(int64_t end) const {
    // With an end of 1000 and a last duration of 40, reaching 960 is enough; a zero duration still
    // allows one tick.
    return started && reached >= end - std::max<int64_t>(lastDuration, 1);
}
