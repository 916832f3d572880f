// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tool/range_bar_geometry.h"

#include <vector>

// One tick on the range bar: where it is drawn and whether it lies in the trimmed range.
struct KeyframeTick {
    double x = 0;
    bool inRange = false;
    friend bool operator==(const KeyframeTick&, const KeyframeTick&) = default;
};

// The ticks of a clip's keyframes (seconds, ascending) on the bar: at x(t); a tick closer
// than `mergeDistance` to the one kept before it merges into it (a tick in the range wins
// over one outside). In range means within [start, end], both included.
std::vector<KeyframeTick> keyframeTicks(const std::vector<double>& keyframes,
                                        const RangeBarGeometry& geometry, double start, double end,
                                        double mergeDistance = 2);
