// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

// One track's samples as counted on their way into a movie file, or out of it, in the
// track's time base: how many, the earliest and latest presentation times, and the summed
// durations of every sample but the last, as a movie file records them: each lasting until
// the next one's decode time (a gap or an overlap between samples cannot be stored
// otherwise). The last sample's own duration the demuxer does not read back as stored but
// from the track's presented length, rounded to the movie's time scale.
struct SampleTally {
    AVRational timeBase{0, 1};
    int64_t samples = 0;
    int64_t firstPts = std::numeric_limits<int64_t>::max();
    int64_t lastPts = std::numeric_limits<int64_t>::min();
    int64_t durationBeforeLast = 0;
    bool reordered = false; // some sample is shown at another time than it is decoded
};

// Tallies a track's samples one by one, in decode order.
class SampleCounter {
public:
    explicit SampleCounter(AVRational timeBase);
    void add(int64_t pts, int64_t dts);
    const SampleTally& tally() const { return m_tally; }

private:
    SampleTally m_tally;
    int64_t m_firstDts = 0;
};

// A chapter of a movie: its span in `timeBase` and its title.
struct MovieChapter {
    AVRational timeBase{1, 1000};
    int64_t start = 0;
    int64_t end = 0;
    std::string title;
};

// The tracks the muxer writes of its own after those handed to it: a timecode track of one
// sample, then a chapter track, which the demuxer reads back as the movie's chapters.
struct MuxerAddedTracks {
    bool timecode = false;
    std::vector<MovieChapter> chapters;
};

// A finished file that does not hold what was written into it; says how it differs.
class WrittenFileMismatch : public std::runtime_error {
public:
    explicit WrittenFileMismatch(const std::string& difference) : std::runtime_error(difference) {}
};

// The tracks of a finished movie file as the demuxer reads them back: from its sample tables,
// without reading the samples' bytes. A track marked in `inDecodeOrder` (every sample shown
// when it is decoded) is tallied from the demuxer's index alone; the others packet by packet.
// Throws MediaError when the file cannot be read.
// The chapters it reads back go to `chapters`, when given.
std::vector<SampleTally> tallyWrittenFile(const std::filesystem::path& file,
                                          const std::vector<bool>& inDecodeOrder = {},
                                          std::vector<MovieChapter>* chapters = nullptr);

// Reads the file back and throws WrittenFileMismatch unless it has exactly the written tracks,
// each with the same samples at the same times, and those the muxer was to add: a timecode
// of one sample, chapters starting where they were written (within the millisecond the
// chapter track counts in). A track that starts between two milliseconds may come back
// earlier as a whole by less than one, as the muxer states its start in them. A track
// written in decode order is read from the index alone.
void checkWrittenFile(const std::filesystem::path& file, const std::vector<SampleTally>& written,
                      const MuxerAddedTracks& added = {});
