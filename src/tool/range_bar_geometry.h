// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The range bar's mapping between the selected clip's time (seconds) and a horizontal
// position on the bar. Times run from 10 points inside the left edge to 10 points inside
// the right edge; positions and times outside pin to the ends, and NaN counts as the
// first time.
struct RangeBarGeometry {
    double first = 0; // the clip's first keyframe
    double last = 0;  // the end of its video track
    double width = 0; // the bar's width

    static constexpr double inset = 10;

    // At least 1, however narrow the bar.
    double innerWidth() const;
    // At least 1 ms, so a clip whose last time equals its first still maps.
    double span() const;

    double x(double t) const;
    double time(double x) const;
};
