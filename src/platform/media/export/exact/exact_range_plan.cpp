// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/exact/exact_range_plan.h"

#include <algorithm>

ExactRangePlan planExactRange(const std::vector<CMTime>& keyframes, const CMTimeRange& range) {
    ExactRangePlan plan;
    const CMTime start = range.start;
    const CMTime end = range.end();
    if (!start.isNumeric() || !end.isNumeric() || !(start < end))
        return plan;
    // The first keyframe at or after the start, and the last one at or before the end.
    const auto first = std::lower_bound(keyframes.begin(), keyframes.end(), start);
    if (first == keyframes.end() || !(*first < end)) {
        plan.head = range;
        return plan;
    }
    const CMTime firstKey = *first;
    const CMTime lastKey = *std::prev(std::upper_bound(first, keyframes.end(), end));
    if (start < firstKey)
        plan.head = CMTimeRange::fromStartEnd(start, firstKey);
    if (firstKey < lastKey)
        plan.copied = CMTimeRange::fromStartEnd(firstKey, lastKey);
    if (lastKey < end)
        plan.tail = CMTimeRange::fromStartEnd(lastKey, end);
    return plan;
}
