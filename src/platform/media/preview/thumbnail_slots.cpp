// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/preview/thumbnail_slots.h"

#include <algorithm>

// The listed times become seconds once, then each slot finds its neighbours by binary search,
// which needs `keyframes` ascending. Four slots over 8 s from 0 have their middles at 1, 3, 5 and
// 7.
std::vector<CMTime> thumbnailSlotTimes(const std::vector<CMTime>& keyframes, double first,
                                       double span, int slots) {
    std::vector<CMTime> times;
    if (keyframes.empty() || slots <= 0)
        return times;
    std::vector<double> seconds;
    seconds.reserve(keyframes.size());
    for (const CMTime& keyframe : keyframes)
        seconds.push_back(keyframe.seconds());
    times.reserve(static_cast<size_t>(slots));
    for (int slot = 0; slot < slots; ++slot) {
        const double middle = first + span * (slot + 0.5) / slots;
        auto after = std::lower_bound(seconds.begin(), seconds.end(), middle);
        size_t nearest = static_cast<size_t>(after - seconds.begin());
        // Past the last keyframe the last one is taken. With keyframes at 0 and 2, the middle 1 is
        // equally far from both and goes to 0.
        if (after == seconds.end() ||
            (after != seconds.begin() && middle - *(after - 1) <= *after - middle))
            nearest -= 1;
        times.push_back(keyframes[nearest]);
    }
    return times;
}

std::vector<int> middleOutOrder(int slots) {
    std::vector<int> order;
    if (slots <= 0)
        return order;
    order.reserve(static_cast<size_t>(slots));
    const int middle = (slots - 1) / 2;
    order.push_back(middle);
    // Five slots give 2, 3, 1, 4, 0; four give 1, 2, 0, 3, a side that has run out being skipped.
    for (int distance = 1; static_cast<int>(order.size()) < slots; ++distance) {
        if (middle + distance < slots)
            order.push_back(middle + distance);
        if (middle - distance >= 0)
            order.push_back(middle - distance);
    }
    return order;
}
