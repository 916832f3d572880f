// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/range_bar_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN would pass through std::clamp unchanged, so it is caught first.
double clampUnit(double value) {
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

double RangeBarGeometry::innerWidth() const {
    return std::max(width - 2 * inset, 1.0);
}

double RangeBarGeometry::span() const {
    return std::max(last - first, 0.001);
}

// With first 0, last 10 and width 220 the inner width is 200, so 2.5 s lands at 60, and time(60)
// gives 2.5 back.
double RangeBarGeometry::x(double t) const {
    return inset + innerWidth() * clampUnit((t - first) / span());
}

double RangeBarGeometry::time(double x) const {
    return first + span() * clampUnit((x - inset) / innerWidth());
}
