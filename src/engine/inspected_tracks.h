// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/file_identity.h"
#include "platform/media/input/asset.h"

#include <filesystem>
#include <optional>
#include <vector>

// The tracks that inspection found in the files it opened lately, by name and identity.
// An export of a clip inspected moments ago takes them from here instead of opening and
// probing the file once more: probing decodes pictures, and a long file's sample tables
// take a while to parse. A file written to or replaced since is opened afresh.
namespace InspectedTracks {

struct Tracks {
    AssetTrack video;
    std::vector<AssetTrack> audio; // every audio track, in file order
    std::vector<AssetTrack> side;  // the subtitle and data tracks a copy carries
};

// Keeps the first video track, the audio tracks and the side tracks of `asset`, opened from `url`,
// as the file was when opened. An asset without video is not kept.
void remember(const std::filesystem::path& url, const Asset& asset);

// The tracks kept for the file `url` names now, if it is still the file they came from.
std::optional<Tracks> recall(const std::filesystem::path& url);

} // namespace InspectedTracks
