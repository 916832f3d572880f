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
