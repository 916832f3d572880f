// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/clip_builder.h"

// Builds clips from keyframe times alone, with the other fields fixed. The first and last
// keyframes become the clip's bounds, so the list has to be in ascending order; an empty one gives
// invalid bounds.
TrimClip clipWithKeyframes(const std::vector<CMTime>& keyframes, const char* name) {
    CMTime first = keyframes.empty() ? CMTime::invalid() : keyframes.front();
    CMTime last = keyframes.empty() ? CMTime::invalid() : keyframes.back();
    return TrimClip(name, first, last, keyframes, fourCharCode("avc1"), {1920, 1080},
                    CGAffineTransform::identity(), 30, {}, {}, first, last);
}

TrimClip clipWithKeyframeSeconds(const std::vector<int64_t>& seconds, const char* name) {
    std::vector<CMTime> keyframes;
    // Whole seconds become ticks at timescale 600, so 2 becomes 1200/600.
    for (int64_t s : seconds)
        keyframes.push_back(CMTime::make(s * 600, 600));
    return clipWithKeyframes(keyframes, name);
}
