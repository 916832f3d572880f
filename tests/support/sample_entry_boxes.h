// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The boxes inside each track's sample description of an MPEG-4 or QuickTime file, read from
// the file's own bytes: libavformat keeps only the parts of them it understands, so a box
// the muxer wrote wrong can look right through it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sample_entry_boxes {

struct Track {
    std::string handler; // "vide", "soun"
    // The boxes inside its first sample entry ('vpcC', 'avcC', 'dOps', ...), each whole
    // with its header, by type.
    std::map<std::string, std::vector<uint8_t>> boxes;
};

// The tracks in file order.
std::vector<Track> read(const std::filesystem::path& file);

// The first track with that handler; throws when there is none.
const Track& first(const std::vector<Track>& tracks, const std::string& handler);

// Writes `out`: `in` with `boxes` (whole, with their headers) added at the end of the first
// sample entry of its first track with that handler, for the boxes the muxer cannot be asked
// for. Every box around them grows; the samples do not move, so `in` must keep its movie
// box after its media data. Throws when it does not.
void addToFirstEntry(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& handler, const std::vector<uint8_t>& boxes);

// Writes `out`: `in` with its first track of handler `handler` made another kind of track:
// its handler type becomes `newHandler` and its first sample entry's type `newEntryType`
// ("meta" and "gpmd": a camera's timed metadata), its samples left as they are.
void retagFirstTrack(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::string& handler, const std::string& newHandler,
                     const std::string& newEntryType);

// Writes `out`: `in`, a file of one H.264 track whose later samples carry parameter sets of
// their own (two encodes joined), with those samples given a second sample description
// built from their parameter sets, which are then blanked (made filler data) so that only
// the description carries them. Each sample gets a chunk of its own. `in` must keep its movie
// box after its media data. Throws when it cannot.
void splitDescriptionAtParameterSets(const std::filesystem::path& in,
                                     const std::filesystem::path& out);

} // namespace sample_entry_boxes
