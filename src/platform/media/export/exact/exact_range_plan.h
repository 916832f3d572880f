// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/cm_time_range.h"

#include <optional>
#include <vector>

// How a range cut at any frame is made from a track with these keyframes: copied as stored
// from its first keyframe to its last, and re-encoded only where it reaches past them.
struct ExactRangePlan {
    // From the range's start up to its first keyframe; the whole range when it holds no
    // keyframe. None when the range starts on a keyframe.
    std::optional<CMTimeRange> head;
    // From the first keyframe in the range up to the last, copied: its end is a keyframe,
    // so the copy ends as a snapped range does (an open GOP's last pictures before that
    // keyframe are rebuilt there). None when the two are one keyframe, or there is none.
    std::optional<CMTimeRange> copied;
    // From the last keyframe in the range to its end. None when the range ends on a
    // keyframe (or at the track's end listed among them).
    std::optional<CMTimeRange> tail;

    // Nothing to re-encode: the range's ends are both keyframes.
    bool copiedWhole() const { return !head && !tail; }
};

// `keyframes` ascending, as a clip lists them (the track's end may close the list); the
// range's start and end are stored times, compared exactly. An empty or non-numeric range
// gives an empty plan.
ExactRangePlan planExactRange(const std::vector<CMTime>& keyframes, const CMTimeRange& range);
