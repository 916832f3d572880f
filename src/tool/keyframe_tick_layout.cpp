// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/keyframe_tick_layout.h"

// Places the keyframes in one pass, comparing each only with the last tick kept, so they must
// ascend.
std::vector<KeyframeTick> keyframeTicks(const std::vector<double>& keyframes,
                                        const RangeBarGeometry& geometry, double start, double end,
                                        double mergeDistance) {
    std::vector<KeyframeTick> ticks;
    for (double t : keyframes) {
        const KeyframeTick tick{geometry.x(t), t >= start && t <= end};
        // With distance 2, positions 10, 11.5 and 12.5 leave 10 and 12.5: a merged tick does not
        // move the kept one.
        if (!ticks.empty() && tick.x - ticks.back().x < mergeDistance) {
            ticks.back().inRange = ticks.back().inRange || tick.inRange;
            continue;
        }
        ticks.push_back(tick);
    }
    return ticks;
}
