// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_clip.h"

#include <vector>

// A clip whose keyframes are the given times at the given timescale, the last one being
// the track end; start and end span the whole clip. For tests of the model and of
// everything that only reads clip fields.
TrimClip clipWithKeyframes(const std::vector<CMTime>& keyframes, const char* name = "clip.mp4");
TrimClip clipWithKeyframeSeconds(const std::vector<int64_t>& seconds,
                                 const char* name = "clip.mp4");
