// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/types/cm_time_range.h"

// Validity is the gate for the other queries here, which compare exact times and treat the end as
// outside the range. A positive infinite duration is accepted, for a range without an end.
bool CMTimeRange::isValid() const {
    return start.isValid() && duration.isValid() && duration.epoch == 0 &&
           !duration.isNegativeInfinity() && !duration.isIndefinite() &&
           !(duration.isNumeric() && duration.value < 0);
}

bool CMTimeRange::isEmpty() const {
    return isValid() && duration == CMTime::zero();
}

bool CMTimeRange::containsTime(const CMTime& time) const {
    return isValid() && time.isValid() && start <= time && time < end();
}

CMTimeRange CMTimeRange::intersection(const CMTimeRange& other) const {
    if (!isValid() || !other.isValid())
        return invalid();
    CMTime laterStart = max(start, other.start);
    CMTime earlierEnd = min(end(), other.end());
    // Ranges that only touch stop here: 0 to 5 and 5 to 8 give an empty range at 5. Without this,
    // disjoint ranges would get a negative duration.
    if (earlierEnd <= laterStart)
        return {laterStart, CMTime::zero()};
    return fromStartEnd(laterStart, earlierEnd);
}
