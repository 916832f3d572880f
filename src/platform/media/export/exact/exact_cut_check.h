// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/cm_time_range.h"

#include <filesystem>
#include <vector>

// Whether `range` of the video track `trackID` of the file can be cut at its frames: the
// pictures at its ends re-encoded to match the source's (H.264 that libx264 can match
// under parameter sets of its own), and the copy between them started at its first
// keyframe (an open GOP's I picture that the range-start rewrite takes). A range whose
// ends are keyframes can always be cut. `keyframes` as the clip lists them. Throws
// MediaError when the file cannot be read.
bool exactCutPossible(const std::filesystem::path& url, int trackID, const CMTimeRange& range,
                      const std::vector<CMTime>& keyframes);
