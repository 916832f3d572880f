// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/uuid.h"
#include "platform/media/types/cm_time.h"
#include "platform/media/types/format_description.h"
#include "platform/media/types/geometry.h"

#include <filesystem>
#include <optional>
#include <vector>

// A closed range of seconds, both bounds included.
struct SecondsRange {
    double lower = 0;
    double upper = 0;
};

// One inspected video file: its track span, every keyframe, the properties that decide
// whether clips can be joined without re-encoding, and the user's trim range.
struct TrimClip {
    TrimClip(std::filesystem::path url, CMTime first, CMTime last, std::vector<CMTime> keyframes,
             FourCharCode codec, CGSize size, CGAffineTransform transform, float fps,
             std::vector<CMFormatDescription> videoFormats,
             std::vector<CMFormatDescription> audioFormats, CMTime start, CMTime end);

    Uuid id;                       // fresh for every record made
    std::filesystem::path url;     // the source file
    CMTime first;                  // earliest keyframe, keyframes.front()
    CMTime last;                   // end of the video track, keyframes.back()
    std::vector<CMTime> keyframes; // ascending keyframe times, then the track end
    FourCharCode codec;            // first video format's subtype; 0 when none
    CGSize size;                   // natural size, before the transform
    CGAffineTransform transform;   // display orientation
    float fps;                     // nominal frame rate
    std::vector<CMFormatDescription> videoFormats;
    std::vector<CMFormatDescription> audioFormats; // first audio track's; empty without audio
    CMTime start;                                  // trim start, a keyframe time
    CMTime end;                                    // trim end, a keyframe time
    // Every frame's presentation time, ascending, without the track end; inspection fills
    // it. Exact trim points are taken from it unchanged.
    std::vector<CMTime> frames;
    // The trim points are frames, not keyframes: the export re-encodes the pictures
    // around each cut that lies between keyframes.
    bool exact = false;

    // Seconds from start to end: negative when end lies before start, NaN when either is
    // not numeric.
    double length() const;

    // The keyframe within [within.lower, within.upper] (seconds, both inclusive) nearest
    // to t, the earlier one on a tie, exactly as stored; none when the range holds none.
    // t may lie outside the range.
    std::optional<CMTime> closestKeyframe(double t, SecondsRange within) const;
};
