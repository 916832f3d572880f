// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/input/sample_reader.h"

#include <functional>
#include <optional>
#include <vector>

// The key samples of a track (marked key; lead-in samples before the edit list's start
// among them, marked discard), and any sample where the track switches sample
// descriptions, in storage order, read at a fraction of the I/O of reading
// every sample, through the sample index that the QuickTime/MPEG-4 demuxer builds from
// the movie header.
//
// The index says where every sample lies and which are key samples. The last indexed
// sample is sought and read first: it must be there in full and be the track's last.
// Then the demuxer reads the track's samples in storage order as always, so that its
// presentation times come out exactly as in a full read, while the file is never read
// for the contents of any sample: those bytes are answered with zeros by the input,
// since nothing looks at them. Past the header, inspection costs no disk reads. Each sample must be
// the next entry of the index (position, decode time, size, key and discard flags). (Seeking to
// each key sample instead costs the demuxer a walk from the first sample per seek, and asking it to
// skip non-key samples leaves its composition offsets behind: wrong presentation times.)
//
// None when the file has no such index, when a parser would look at sample contents, or
// when any check fails: the caller then reads every sample. `eachSample` runs before each
// sample is read (it may throw to stop). Leaves the demuxer at an arbitrary position:
// read every sample from a freshly opened asset.
std::optional<std::vector<StoredSample>>
readIndexedKeySamples(const Asset& asset, const AssetTrack& track,
                      const std::function<void()>& eachSample);

// Every sample of the track, key or not, read the same way: the timing of each frame
// without a byte of any sample's contents. None where readIndexedKeySamples gives none.
std::optional<std::vector<StoredSample>>
readIndexedSamples(const Asset& asset, const AssetTrack& track,
                   const std::function<void()>& eachSample);

// Whether the file's sample index lists the whole track, so that readIndexedKeySamples
// can try it: a QuickTime/MPEG-4 file whose header lists every sample of the track (a
// fragmented file indexes its fragments only as they are read). Looks at the index only;
// the demuxer does not move.
bool indexCoversTrack(const Asset& asset, const AssetTrack& track);

// Whether a sample the index lists for the track lies, wholly or in part, beyond the end
// of the file: the file was cut short. Looks at the index only.
bool indexReachesPastEnd(const Asset& asset, const AssetTrack& track);
