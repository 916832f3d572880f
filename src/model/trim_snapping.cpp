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

} // namespace

std::optional<CMTime> start(const TrimClip& clip, double requested) {
    return closestWithin(clip, requested, clip.first.seconds(),
                         std::nextafter(clip.end.seconds(), -infinity));
}

std::optional<CMTime> end(const TrimClip& clip, double requested) {
    return closestWithin(clip, requested, std::nextafter(clip.start.seconds(), infinity),
                         clip.last.seconds());
}

std::optional<double> adjacentKeyframe(const TrimClip& clip, double t, int direction) {
    std::optional<double> found;
    for (const CMTime& keyframe : clip.keyframes) {
        const double seconds = keyframe.seconds();
        if (direction > 0 && seconds > t)
            return seconds;
        if (direction < 0 && seconds < t)
            found = seconds;
    }
    return found;
}

} // namespace TrimSnapping
