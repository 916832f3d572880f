// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/composition/composition.h"
#include "platform/media/export/export_source_pool.h"
#include "platform/media/export/passthrough/audio_range_copy.h"
#include "platform/media/export/passthrough/placed_packets.h"
#include "platform/media/export/passthrough/side_range_copy.h"
#include "platform/media/export/passthrough/silent_audio.h"
#include "platform/media/export/passthrough/video_range_copy.h"
#include "platform/media/export/splice/copied_range_end.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// Whether every segment of the track is silence.
bool isSilence(const CompositionTrack& track);

// One composition track's packets in output timing, segment after segment: reads each
// segment's source and hands its packets to the track's range copy.
class PassthroughTrack {
public:
    // `ends` holds how each video segment ends, when that was worked out beforehand.
    PassthroughTrack(const CompositionTrack& track, size_t trackIndex, AVStream* output,
                     ExportSourcePool& sources, const std::vector<CopiedRangeEnd>& ends);
    // The range copy holds on to the track's placed packets.
    PassthroughTrack(const PassthroughTrack&) = delete;
    PassthroughTrack& operator=(const PassthroughTrack&) = delete;

    // The next packet to write, with timestamps in the output stream's time base; false
    // when every segment has been copied. Throws MediaError when a source ends before its
    // range (it is incomplete) or cannot be read.
    bool next(AVPacket* packet);

private:
    void readOne();
    bool openSegment();
    void closeSegment();
    void finishSegmentAtEndOfFile();
    const RangeReach& reach() const {
        return m_video ? m_video->reach() : m_audio ? m_audio->reach() : m_side->reach();
    }

    const std::vector<CompositionSegment>& m_segments;
    size_t m_trackIndex; // among the composition's tracks
    AVStream* m_output;
    ExportSourcePool& m_sources;
    const std::vector<CopiedRangeEnd>& m_ends;
    size_t m_index = 0;
    std::shared_ptr<ExportSource> m_source;
    int m_trackID = -1;
    int64_t m_rangeEnd = 0; // the segment's, in its source
    Packet m_read;          // the packet being placed
    bool m_exhausted = false;
    PlacedPackets m_placed;
    std::optional<VideoRangeCopy> m_video; // one of the three, by the track's media type
    std::optional<AudioRangeCopy> m_audio;
    std::optional<SideRangeCopy> m_side;    // subtitles and data
    std::unique_ptr<SilentAudio> m_silence; // instead of all three: a track of silence
    int64_t m_silenceStart = 0;             // where it starts, in the output
};
