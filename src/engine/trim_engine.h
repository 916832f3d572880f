// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_clip.h"
#include "platform/base/progress.h"

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

// The media operations of the tool, all blocking; run them off the main thread.
namespace TrimEngine {

// Turns one video file into a clip with every keyframe listed. Throws ToolError,
// MediaError (the media library's own failure) or CancellationError.
TrimClip inspect(const std::filesystem::path& url, const std::stop_token& stop = {});

// One line per clip that differs from the first (in audio, from the first with audio),
// in clip order; empty when the clips can be joined by copying their samples.
std::vector<std::string> incompatibilities(const std::vector<TrimClip>& clips);

// Whether the clip's trim points can stay where they are in a copied export, frames
// between keyframes (TrimClip::exact): its video is H.264 that libx264 can match, and the
// copy inside the range can start at its first keyframe. Throws MediaError.
bool exactCutPossible(const TrimClip& clip);
// What to tell when it cannot, and the clip's cuts snap to keyframes instead.
std::string exactCutsRefused(const TrimClip& clip);

// Lays the trimmed ranges end to end into one file at `destination` (or a numbered
// sibling) and returns where it landed: a copy of the samples (an exact clip's ends
// between keyframes re-encoded), or with `reencode` one common upright frame. Throws ToolError,
// MediaError or CancellationError.
std::filesystem::path exportClips(const std::vector<TrimClip>& clips,
                                  const std::filesystem::path& destination, bool reencode,
                                  const ProgressCallback& progress,
                                  const std::stop_token& stop = {});

} // namespace TrimEngine
