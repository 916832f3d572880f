// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/composition/composition.h"
#include "platform/media/export/written_file_check.h"

#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

// A timecode as the muxer takes it: "HH:MM:SS:FF" (';' before the frames when they drop),
// counted at `rate` frames a second.
struct RangeTimecode {
    std::string timecode;
    AVRational rate{0, 1};
};

// The timecode of the picture a range of the source's video track starts with (`start`, in
// that track's time): the source's timecode track moved on by the frames before it. None when
// the source has no timecode or it cannot be read.
std::optional<RangeTimecode> timecodeAtRangeStart(const AVFormatContext& source, int videoTrackID,
                                                  const CMTime& start);

// The source's chapters that overlap `sourceRange`, cut to it and moved to start at
// `placedAt` on the output's timeline, in microseconds: the first starts no earlier than the
// range does.
std::vector<MovieChapter> chaptersWithin(const AVFormatContext& source,
                                         const CMTimeRange& sourceRange, const CMTime& placedAt);
