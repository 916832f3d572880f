// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/input/asset.h"
#include "platform/media/types/cm_time_range.h"
#include "platform/media/types/geometry.h"
#include "platform/media/types/time_base.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

// Where a segment's samples come from in an export that copies: the source's stored
// samples, its pictures decoded and encoded anew (an end of a range cut between
// keyframes), or silence in the source track's format (a range of a file with sound that
// has none of it). An export that re-encodes everything treats the first two alike.
enum class SegmentSamples { Copied, Reencoded, Silence };

// One inserted piece of a composition track: a range of one source track, placed at a
// composition time. Times are exact; sourceRange is in the source track's own time.
struct CompositionSegment {
    std::filesystem::path url; // the source file
    int sourceTrackID = -1;    // the stream index in that file
    TimeBase sourceTimeBase;
    int codecId = 0;         // the source track's codec (the library's id), 0 when unknown
    CMTimeRange sourceRange; // what is taken from the source
    CMTime compositionStart; // where it begins on the composition's timeline
    SegmentSamples samples = SegmentSamples::Copied;

    CMTime compositionEnd() const { return compositionStart + sourceRange.duration; }
};

// A track of a composition: the segments of its media type in timeline order, with gaps
// where nothing was inserted.
class CompositionTrack {
public:
    CompositionTrack(MediaType mediaType, int trackID);

    MediaType mediaType() const { return m_mediaType; }
    int trackID() const { return m_trackID; }

    // Places `range` of the source track at composition time `at`. Segments that begin at
    // or after `at` move later by the range's duration. Throws MediaError when the range
    // is empty or not numeric, lies outside the source track, the track is of another
    // media type, or `at` falls inside an existing segment.
    void insertTimeRange(const CMTimeRange& range, const AssetTrack& track, const CMTime& at,
                         SegmentSamples samples = SegmentSamples::Copied);

    // Silence lasting `duration` at `at`, in the format of the audio track `formatOf`,
    // whatever time that track covers. Throws MediaError as insertTimeRange does.
    void insertSilence(const CMTime& duration, const AssetTrack& formatOf, const CMTime& at);

    const std::vector<CompositionSegment>& segments() const { return m_segments; }
    // The end of the last segment; zero when the track is empty.
    CMTime end() const;

    // The display orientation written on the output (video tracks).
    const CGAffineTransform& preferredTransform() const { return m_preferredTransform; }
    void setPreferredTransform(const CGAffineTransform& transform) {
        m_preferredTransform = transform;
    }

    // The segments cut to `range` and moved so that the range starts at zero.
    std::vector<CompositionSegment> segmentsWithin(const CMTimeRange& range) const;
    void replaceSegments(std::vector<CompositionSegment> segments) {
        m_segments = std::move(segments);
    }

private:
    MediaType m_mediaType;
    int m_trackID;
    CGAffineTransform m_preferredTransform;
    std::vector<CompositionSegment> m_segments;
};

// A timeline assembled from ranges of source tracks: at most one video track and any number
// of audio, subtitle and data tracks, which is what the export writes. Copying a composition copies
// its tracks.
class Composition {
public:
    Composition() = default;
    Composition(const Composition& other);
    Composition& operator=(const Composition& other);
    Composition(Composition&&) noexcept = default;
    Composition& operator=(Composition&&) noexcept = default;

    // A new empty track of that type, or null when the composition already holds one (or
    // the type is neither video nor audio). A preferred ID of 0 lets the composition
    // choose; a taken ID is replaced by a free one.
    CompositionTrack* addMutableTrack(MediaType mediaType, int preferredTrackID = 0);
    // One more audio track after those there are, under a free ID: for the second and later
    // audio tracks of the sources.
    CompositionTrack* addAudioTrack();
    // A subtitle or data track after those there are, under a free ID; null for other types.
    CompositionTrack* addSideTrack(MediaType mediaType);

    CompositionTrack* videoTrack() const { return find(MediaType::Video); }
    CompositionTrack* audioTrack() const { return find(MediaType::Audio); } // the first
    std::vector<const CompositionTrack*> tracks() const;

    // From zero to the end of the longest track.
    CMTimeRange timeRange() const;

    // The part of the timeline within `range`, moved to start at zero: segments are cut to
    // the range and those outside it dropped. Transforms and track IDs are kept.
    Composition restrictedTo(const CMTimeRange& range) const;

private:
    CompositionTrack* find(MediaType mediaType) const;
    CompositionTrack* addTrack(MediaType mediaType, int preferredTrackID);

    std::vector<std::unique_ptr<CompositionTrack>> m_tracks;
};
