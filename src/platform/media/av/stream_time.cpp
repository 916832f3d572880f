// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/stream_time.h"

#include "platform/media/types/int128.h"

#include <limits>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

CMTime timeFromStream(int64_t timestamp, AVRational timeBase) {
    if (timestamp == AV_NOPTS_VALUE || timeBase.num <= 0 || timeBase.den <= 0)
        return CMTime::invalid();
    // value · num / den: exact at timescale den when value · num fits.
    Int128 value = static_cast<Int128>(timestamp) * timeBase.num;
    if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min())
        return CMTime::invalid();
    return CMTime::make(static_cast<int64_t>(value), timeBase.den);
}

int64_t streamTimestamp(const CMTime& time, AVRational timeBase) {
    if (!time.isNumeric() || time.timescale <= 0 || timeBase.num <= 0 || timeBase.den <= 0)
        return AV_NOPTS_VALUE;
    // value / timescale seconds in units of num / den seconds.
    int64_t result = av_rescale_q_rnd(time.value, AVRational{1, time.timescale}, timeBase,
                                      static_cast<AVRounding>(AV_ROUND_NEAR_INF));
    return result;
}
