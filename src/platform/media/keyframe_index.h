#pragma once

#include "platform/media/sample_reader.h"

#include <functional>
#include <optional>
#include <vector>

// The key samples of a track (marked key, not marked discard) in storage order, found
// through the sample index that the QuickTime/MPEG-4 demuxer builds from the movie
// header: each indexed key sample is sought and read on its own to learn its
// presentation time and to confirm that it is the sample the index promised (position,
// decode time, key flag, size), and the index must be seen to cover the whole track.
// A fraction of the I/O of reading every sample, with the same result. None when the
// file has no such index or any check fails: the caller then reads every sample.
// `eachSample` runs before each sample is read (it may throw to stop). Leaves the
// demuxer at an arbitrary position: read every sample from a freshly opened asset.
std::optional<std::vector<StoredSample>>
readIndexedKeySamples(const Asset& asset, const AssetTrack& track,
                      const std::function<void()>& eachSample);
