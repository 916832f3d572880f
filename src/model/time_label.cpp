// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/time_label.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

std::string timeLabel(double seconds) {
    // 2^63 s and beyond cannot become a 64-bit count; no media time comes near.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2233720368547758e18)
        return "—";
    auto whole = static_cast<int64_t>(seconds);
    auto hundredths = static_cast<int64_t>((seconds - static_cast<double>(whole)) * 100);
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60), static_cast<long long>(hundredths));
    return text;
}
