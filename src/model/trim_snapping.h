// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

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

// Exact points, for a clip whose cuts fall on frames: the frame shown at `requested` (the
// last one that starts at or before it), exactly as stored. A start lies before the end,
// and no earlier than the first keyframe;
// an end excludes the frame it names, so it lies after the start, and a request at or past
// the clip's last time gives that time. None when nothing may be set.
std::optional<CMTime> exactStart(const TrimClip& clip, double requested);
std::optional<CMTime> exactEnd(const TrimClip& clip, double requested);

// The first keyframe after `t` (direction > 0) or the last before it (direction < 0), in
// seconds; none at either end of the list.
std::optional<double> adjacentKeyframe(const TrimClip& clip, double t, int direction);
// The same over the clip's frames and its track end, for exact points.
std::optional<double> adjacentFrame(const TrimClip& clip, double t, int direction);

// Moves each trim point to the keyframe nearest it within its window (the start first, so
// that the end's window follows the snapped start) and marks the clip as cut at keyframes.
// A point with no keyframe in its window stays where it is.
void snapToKeyframes(TrimClip& clip);

} // namespace TrimSnapping
