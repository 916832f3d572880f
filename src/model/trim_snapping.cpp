// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/trim_snapping.h"

#include <cmath>
#include <limits>

namespace TrimSnapping {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

std::optional<CMTime> closestWithin(const TrimClip& clip, double requested, double lower,
                                    double upper) {
    // Also false for NaN bounds: a window that cannot be known holds nothing.
    if (!(lower <= upper))
        return std::nullopt;
    return clip.closestKeyframe(requested, {lower, upper});
}

// The frame shown at `requested`: the last one at or before it.
const CMTime* frameShownAt(const TrimClip& clip, double requested) {
    const CMTime* shown = nullptr;
    for (const CMTime& frame : clip.frames) {
        if (!(frame.seconds() <= requested))
            break;
        shown = &frame;
    }
    return shown;
}

// The first time after `t` (direction > 0) or the last before it (direction < 0) of an
// ascending list, in seconds.
std::optional<double> adjacentTime(const std::vector<CMTime>& times, double t, int direction) {
    std::optional<double> found;
    for (const CMTime& time : times) {
        const double seconds = time.seconds();
        if (direction > 0 && seconds > t)
            return seconds;
        if (direction < 0 && seconds < t)
            found = seconds;
    }
    return found;
}

} // namespace

std::optional<CMTime> exactStart(const TrimClip& clip, double requested) {
    // Nothing before the first keyframe can be decoded: a request there starts at it.
    const CMTime* shown = frameShownAt(clip, requested);
    const CMTime frame = shown != nullptr && clip.first < *shown ? *shown : clip.first;
    if (!frame.isNumeric() || !(frame < clip.end))
        return std::nullopt;
    return frame;
}

std::optional<CMTime> exactEnd(const TrimClip& clip, double requested) {
    if (!(requested < clip.last.seconds()))
        return clip.start < clip.last ? std::optional(clip.last) : std::nullopt;
    const CMTime* shown = frameShownAt(clip, requested);
    if (shown == nullptr || !(clip.start < *shown))
        return std::nullopt;
    return *shown;
}

std::optional<CMTime> start(const TrimClip& clip, double requested) {
    return closestWithin(clip, requested, clip.first.seconds(),
                         std::nextafter(clip.end.seconds(), -infinity));
}

std::optional<CMTime> end(const TrimClip& clip, double requested) {
    return closestWithin(clip, requested, std::nextafter(clip.start.seconds(), infinity),
                         clip.last.seconds());
}

std::optional<double> adjacentKeyframe(const TrimClip& clip, double t, int direction) {
    return adjacentTime(clip.keyframes, t, direction);
}

std::optional<double> adjacentFrame(const TrimClip& clip, double t, int direction) {
    // The track end follows the last frame: an end point may go there.
    if (direction > 0 && !clip.frames.empty() && clip.frames.back().seconds() <= t &&
        t < clip.last.seconds())
        return clip.last.seconds();
    return adjacentTime(clip.frames, t, direction);
}

void snapToKeyframes(TrimClip& clip) {
    if (const std::optional<CMTime> snapped = start(clip, clip.start.seconds()))
        clip.start = *snapped;
    if (const std::optional<CMTime> snapped = end(clip, clip.end.seconds()))
        clip.end = *snapped;
    clip.exact = false;
}

} // namespace TrimSnapping
