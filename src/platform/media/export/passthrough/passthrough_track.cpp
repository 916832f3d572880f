// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/passthrough_track.h"

#include "platform/media/av/stream_time.h"
#include "platform/media/input/sample_reader.h"

#include <algorithm>

bool isSilence(const CompositionTrack& track) {
    return !track.segments().empty() &&
           std::all_of(track.segments().begin(), track.segments().end(),
                       [](const CompositionSegment& segment) {
                           return segment.samples == SegmentSamples::Silence;
                       });
}

PassthroughTrack::PassthroughTrack(const CompositionTrack& track, size_t trackIndex,
                                   AVStream* output, ExportSourcePool& sources,
                                   const std::vector<CopiedRangeEnd>& ends)
    : m_segments(track.segments()), m_trackIndex(trackIndex), m_output(output), m_sources(sources),
      m_ends(ends), m_read(makePacket()), m_placed(output->index) {
    if (track.mediaType() == MediaType::Video)
        m_video.emplace(m_placed, *output->codecpar);
    else if (track.mediaType() == MediaType::Audio)
        m_audio.emplace(m_placed);
    else
        m_side.emplace(m_placed, track.mediaType() == MediaType::Subtitle);
    if (!isSilence(track))
        return;
    // One run of silence over every segment, in the first one's format; nothing is read.
    const std::shared_ptr<ExportSource> source = m_sources.acquire(m_trackIndex, 0);
    const CompositionSegment& first = m_segments.front();
    m_silenceStart = streamTimestamp(first.compositionStart, output->time_base);
    const int64_t end = streamTimestamp(track.end(), output->time_base);
    m_silence = SilentAudio::open(*source->stream(first.sourceTrackID)->codecpar, output->time_base,
                                  end - m_silenceStart);
    for (size_t i = 0; i < m_segments.size(); ++i)
        m_sources.finished(m_trackIndex, i);
    if (!m_silence)
        throw MediaError(first.url.filename().string() +
                             ": silence cannot be made in the sound's own format",
                         AVERROR(EINVAL));
}

bool PassthroughTrack::next(AVPacket* packet) {
    if (m_silence) {
        if (!m_silence->next(packet))
            return false;
        packet->pts += m_silenceStart;
        packet->dts += m_silenceStart;
        packet->stream_index = m_output->index;
        return true;
    }
    // Video holds its last packet back, whose duration the end of its segment may still
    // set; audio keeps the end of a range in a tail of its own instead.
    const size_t held = m_video ? 1 : 0;
    for (;;) {
        if (m_exhausted && m_audio)
            m_audio->finish();
        if (m_placed.size() > held || (m_exhausted && !m_placed.empty())) {
            m_placed.popFront(packet);
            return true;
        }
        if (m_exhausted)
            return false;
        readOne();
    }
}

void PassthroughTrack::readOne() {
    if (!m_source && !openSegment()) {
        m_exhausted = true;
        return;
    }
    if (m_video && m_segments[m_index].samples == SegmentSamples::Reencoded) {
        // Made before the header was written; nothing of the source is copied.
        m_video->placeReencoded();
        closeSegment();
        return;
    }
    AVPacket* packet = m_read.get();
    if (!m_source->read(m_trackID, packet)) {
        finishSegmentAtEndOfFile();
        return;
    }
    const bool placed = m_video   ? m_video->place(packet)
                        : m_audio ? m_audio->place(packet)
                                  : m_side->place(packet);
    if (!placed)
        closeSegment();
}

bool PassthroughTrack::openSegment() {
    if (m_index >= m_segments.size())
        return false;
    const CompositionSegment& segment = m_segments[m_index];
    m_source = m_sources.acquire(m_trackIndex, m_index);
    m_trackID = segment.sourceTrackID;
    const AVStream* source = m_source->stream(m_trackID);
    const RangeTiming timing = RangeTiming::of(segment, source->time_base, m_output->time_base);
    m_rangeEnd = timing.end;
    if (m_video)
        m_video->beginRange(timing, *source->codecpar,
                            m_index < m_ends.size() ? &m_ends[m_index] : nullptr);
    else if (m_audio)
        m_audio->beginRange(timing, *source->codecpar, m_index + 1 < m_segments.size());
    else
        m_side->beginRange(timing);
    return true;
}

void PassthroughTrack::closeSegment() {
    if (m_video)
        m_video->endRange();
    m_sources.finished(m_trackIndex, m_index);
    m_source.reset();
    ++m_index;
}

// A source that ends before its range does was cut short or changed since it was
// inspected: copying less than asked would pass for success. Its stated length may run a
// little past its last sample, though, so the file's own index tells a short file from one
// that was read to its end.
void PassthroughTrack::finishSegmentAtEndOfFile() {
    if (m_audio)
        m_audio->endOfSource();
    // Subtitles and metadata may leave time without a sample: only the index tells.
    const bool sparse = m_side.has_value();
    if (!reach().reachesEnd(m_rangeEnd) &&
        ((!sparse && !reach().started) || !m_source->reachedLastIndexedSample(m_trackID)))
        throw incompleteFileError().inFile(m_source->url().filename().string());
    closeSegment();
}
