#pragma once

#include "model/trim_clip.h"

#include <optional>

// Where a requested trim point lands, for the tool's handles and the command line's
// --start and --end alike: always one of the clip's stored keyframes, taken unchanged, so
// exports can copy samples. None when nothing may be set.
namespace TrimSnapping {

// The keyframe nearest `requested` from the clip's first time up to, but not on, its end.
std::optional<CMTime> start(const TrimClip& clip, double requested);
// The keyframe nearest `requested` after the clip's start, up to its last time.
std::optional<CMTime> end(const TrimClip& clip, double requested);

// The first keyframe after `t` (direction > 0) or the last before it (direction < 0), in
// seconds; none at either end of the list.
std::optional<double> adjacentKeyframe(const TrimClip& clip, double t, int direction);

} // namespace TrimSnapping
