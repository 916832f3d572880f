// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/cm_time.h"

#include <vector>

// Keyframe lists in seconds, for readable comparisons in failure messages.
inline std::vector<double> seconds(const std::vector<CMTime>& times) {
    std::vector<double> result;
    for (const CMTime& time : times)
        result.push_back(time.seconds());
    return result;
}
