// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/cm_time.h"
#include "platform/media/types/time_base.h"

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

inline AVRational avRational(TimeBase timeBase) {
    return {timeBase.num, timeBase.den};
}
inline TimeBase timeBaseOf(AVRational rational) {
    return {rational.num, rational.den};
}

// A timestamp in a stream's time base as an exact CMTime (timescale = the time base's
// denominator); AV_NOPTS_VALUE, or a value that does not fit, gives the invalid time.
CMTime timeFromStream(int64_t timestamp, AVRational timeBase);

// A CMTime as a timestamp in a stream's time base, rounded to the nearest tick (half away
// from zero); AV_NOPTS_VALUE for a time that is not numeric or does not fit.
int64_t streamTimestamp(const CMTime& time, AVRational timeBase);
