// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/composition/composition.h"

#include "platform/media/av/av_handles.h"

#include <algorithm>
#include <utility>

namespace {

// Assembles a timeline from pieces of source tracks. A composition owns its tracks through
// pointers, and each track keeps its segments sorted by composition time. Both ways of inserting
// check their arguments before they change the segment list, so a refused insertion leaves the
// track as it was. They differ in what follows: a source range pushes later segments back, while
// silence must fit into a free gap. Restricting a composition copies it and then replaces each
// track's segments with the cut ones.
MediaError insertionError(const std::string& what) {
    return MediaError("Couldn’t insert the time range: " + what, AVERROR(EINVAL));
}

} // namespace

CompositionTrack::CompositionTrack(MediaType mediaType, int trackID)
    : m_mediaType(mediaType), m_trackID(trackID) {}

void CompositionTrack::insertTimeRange(const CMTimeRange& range, const AssetTrack& track,
                                       const CMTime& at, SegmentSamples samples) {
    if (track.mediaType != m_mediaType)
        throw insertionError("the source track is of another media type");
    if (!range.isValid() || !range.start.isNumeric() || !range.duration.isNumeric() ||
        range.duration <= CMTime::zero())
        throw insertionError("the range is empty or not a number of seconds");
    if (!at.isNumeric() || at < CMTime::zero())
        throw insertionError("the composition time is not a time on the timeline");
    // A range may end exactly where the source track ends.
    if (!track.timeRange.isValid() || range.start < track.timeRange.start ||
        range.end() > track.timeRange.end())
        throw insertionError("the range lies outside the source track");

    // Both comparisons are strict, so a segment from 0 to 10 refuses a time of 4 but accepts 0,
    // which pushes it back, and 10, which follows it.
    for (const CompositionSegment& segment : m_segments)
        if (segment.compositionStart < at && at < segment.compositionEnd())
            throw insertionError("the composition time falls inside an inserted range");

    // Done before the new segment joins the list, or it would move itself. Gaps after the
    // insertion point keep their length: inserting 3 seconds at 12 moves a segment from 20 to 23.
    for (CompositionSegment& segment : m_segments)
        if (segment.compositionStart >= at)
            segment.compositionStart = segment.compositionStart + range.duration;

    const int codecId =
        track.formatDescriptions.empty() ? 0 : track.formatDescriptions.front().content().codecId;
    CompositionSegment inserted{track.url, track.trackID, track.timeBase, codecId, range,
                                at,        samples};
    // No segment starts exactly at this time any more, since those were moved by a positive
    // duration. Inserting before the first later one keeps the list sorted.
    auto position =
        std::find_if(m_segments.begin(), m_segments.end(), [&](const CompositionSegment& segment) {
            return segment.compositionStart > at;
        });
    m_segments.insert(position, inserted);
}

void CompositionTrack::insertSilence(const CMTime& duration, const AssetTrack& formatOf,
                                     const CMTime& at) {
    if (formatOf.mediaType != MediaType::Audio || m_mediaType != MediaType::Audio)
        throw insertionError("the source track is of another media type");
    if (!duration.isNumeric() || duration <= CMTime::zero())
        throw insertionError("the range is empty or not a number of seconds");
    if (!at.isNumeric() || at < CMTime::zero())
        throw insertionError("the composition time is not a time on the timeline");
    // Nothing is moved here, so the whole stretch must be free. Between segments 0 to 5 and 8 to
    // 12, silence at 5 may last 3 seconds; with 4 it would end at 9 and overlap the second.
    for (const CompositionSegment& segment : m_segments)
        if (segment.compositionStart < at + duration && at < segment.compositionEnd())
            throw insertionError("the composition time falls inside an inserted range");
    const int codecId = formatOf.formatDescriptions.empty()
                            ? 0
                            : formatOf.formatDescriptions.front().content().codecId;
    // The source range only says how long: no sample of it is read.
    CompositionSegment inserted{formatOf.url,
                                formatOf.trackID,
                                formatOf.timeBase,
                                codecId,
                                CMTimeRange::make(formatOf.timeRange.start, duration),
                                at,
                                SegmentSamples::Silence};
    auto position =
        std::find_if(m_segments.begin(), m_segments.end(), [&](const CompositionSegment& segment) {
            return segment.compositionStart > at;
        });
    m_segments.insert(position, inserted);
}

// Takes the maximum over the segments instead of trusting the last one, so the result does not
// depend on the order of a list given to replaceSegments.
CMTime CompositionTrack::end() const {
    CMTime end = CMTime::zero();
    for (const CompositionSegment& segment : m_segments)
        end = max(end, segment.compositionEnd());
    return end;
}

std::vector<CompositionSegment> CompositionTrack::segmentsWithin(const CMTimeRange& range) const {
    std::vector<CompositionSegment> within;
    for (const CompositionSegment& segment : m_segments) {
        const CMTimeRange placed{segment.compositionStart, segment.sourceRange.duration};
        const CMTimeRange kept = placed.intersection(range);
        // A segment that shares no time with the range is left out.
        if (!kept.isValid() || kept.duration <= CMTime::zero())
            continue;
        CompositionSegment cut = segment;
        // Trimming the front on the timeline moves the source start by the same amount. For a
        // range of 5 to 15, a segment placed at 3 with source 100 to 110 keeps 5 to 13: its source
        // becomes 102 to 110 and its new start is 0.
        cut.sourceRange = {segment.sourceRange.start + (kept.start - placed.start), kept.duration};
        cut.compositionStart = kept.start - range.start;
        within.push_back(cut);
    }
    return within;
}

Composition::Composition(const Composition& other) {
    *this = other;
}

// Clones each track into a separate list first, so an exception while copying leaves this
// composition unchanged. The swap destroys the previous tracks, and pointers obtained to them
// earlier become invalid; the self-assignment check avoids that when nothing needs copying.
Composition& Composition::operator=(const Composition& other) {
    if (this == &other)
        return *this;
    std::vector<std::unique_ptr<CompositionTrack>> tracks;
    for (const auto& track : other.m_tracks)
        tracks.push_back(std::make_unique<CompositionTrack>(*track));
    m_tracks = std::move(tracks);
    return *this;
}

// An audio track added through addAudioTrack counts too: once one exists, asking here for audio
// gives null.
CompositionTrack* Composition::addMutableTrack(MediaType mediaType, int preferredTrackID) {
    if ((mediaType != MediaType::Video && mediaType != MediaType::Audio) ||
        find(mediaType) != nullptr)
        return nullptr;
    return addTrack(mediaType, preferredTrackID);
}

CompositionTrack* Composition::addAudioTrack() {
    return addTrack(MediaType::Audio, 0);
}

CompositionTrack* Composition::addSideTrack(MediaType mediaType) {
    if (mediaType != MediaType::Subtitle && mediaType != MediaType::Data)
        return nullptr;
    return addTrack(mediaType, 0);
}

CompositionTrack* Composition::addTrack(MediaType mediaType, int preferredTrackID) {
    auto taken = [&](int id) {
        return std::any_of(m_tracks.begin(), m_tracks.end(),
                           [&](const auto& track) { return track->trackID() == id; });
    };
    // IDs are unique across all media types. When the preferred one is not positive or is taken,
    // the lowest free ID from 1 is used: with 1, 2 and 4 taken, the new track gets 3.
    int id = preferredTrackID;
    if (id <= 0 || taken(id)) {
        id = 1;
        while (taken(id))
            ++id;
    }
    // Each track has its own allocation, so the returned pointer stays valid when the vector
    // grows.
    m_tracks.push_back(std::make_unique<CompositionTrack>(mediaType, id));
    return m_tracks.back().get();
}

std::vector<const CompositionTrack*> Composition::tracks() const {
    std::vector<const CompositionTrack*> tracks;
    for (const auto& track : m_tracks)
        tracks.push_back(track.get());
    return tracks;
}

CMTimeRange Composition::timeRange() const {
    CMTime end = CMTime::zero();
    for (const auto& track : m_tracks)
        end = max(end, track->end());
    return CMTimeRange::fromStartEnd(CMTime::zero(), end);
}

// A track with nothing inside the range stays in the result without segments, so the set of tracks
// does not change.
Composition Composition::restrictedTo(const CMTimeRange& range) const {
    Composition restricted(*this);
    for (auto& track : restricted.m_tracks)
        track->replaceSegments(track->segmentsWithin(range));
    return restricted;
}

// Searches in the order the tracks were added. Constness does not reach through the unique_ptr, so
// even a const composition hands out a track that can be modified.
CompositionTrack* Composition::find(MediaType mediaType) const {
    for (const auto& track : m_tracks)
        if (track->mediaType() == mediaType)
            return track.get();
    return nullptr;
}
