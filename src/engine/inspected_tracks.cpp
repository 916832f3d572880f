// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/inspected_tracks.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// A few more than the clips the tool holds at once, for re-added and replaced files.
constexpr size_t capacity = 8;

struct Entry {
    fs::path url;
    FileIdentity identity;
    InspectedTracks::Tracks tracks;
};

// Inspection and export run on threads of their own.
std::mutex guard;
std::deque<Entry> entries; // the most recent last

} // namespace

void InspectedTracks::remember(const fs::path& url, const Asset& asset) {
    const std::optional<FileIdentity> identity = asset.input().identity();
    if (!identity || asset.videoTracks().empty())
        return;
    Entry entry{
        url, *identity, {asset.videoTracks().front(), asset.audioTracks(), asset.sideTracks()}};
    const std::lock_guard lock(guard);
    std::erase_if(entries, [&](const Entry& kept) { return kept.url == url; });
    if (entries.size() == capacity)
        entries.pop_front();
    entries.push_back(std::move(entry));
}

std::optional<InspectedTracks::Tracks> InspectedTracks::recall(const fs::path& url) {
    const std::optional<FileIdentity> identity = identityOfFile(url);
    if (!identity)
        return std::nullopt;
    const std::lock_guard lock(guard);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& kept) {
        return kept.url == url && kept.identity == *identity;
    });
    if (found == entries.end())
        return std::nullopt;
    return found->tracks;
}
