// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/composition/composition.h"

#include <gtest/gtest.h>

namespace {

// Checks how a Composition hands out tracks and how each track lays source ranges and silence on
// its timeline. The tests follow one path: add a track, insert into it, then read the segments,
// their starts and the time range back. A track that can't be added comes back as null, whereas an
// insertion that can't be placed throws MediaError and leaves the segments as they were. trackOf
// supplies the source: it takes whole seconds and stores them at 600 units per second.
AssetTrack trackOf(MediaType type, int64_t startSeconds, int64_t endSeconds) {
    AssetTrack track;
    track.url = "source.mp4";
    track.trackID = type == MediaType::Video ? 0 : 1;
    track.mediaType = type;
    track.timeBase = {1, 600};
    track.timeRange = CMTimeRange::fromStartEnd(CMTime::make(startSeconds * 600, 600),
                                                CMTime::make(endSeconds * 600, 600));
    return track;
}

// Uses a timescale of 1 where trackOf uses 600, so checking a range against its track has to
// compare times by value.
CMTimeRange seconds(int64_t start, int64_t end) {
    return CMTimeRange::fromStartEnd(CMTime::make(start, 1), CMTime::make(end, 1));
}

TEST(Composition, HoldsOneTrackOfEachMediaType) {
    Composition composition;
    CompositionTrack* video = composition.addMutableTrack(MediaType::Video, 0);
    ASSERT_NE(video, nullptr);
    // A second video track is refused with null, even though the ID asked for is the same as in
    // the first call.
    EXPECT_EQ(composition.addMutableTrack(MediaType::Video, 0), nullptr);
    // Asks for the ID the video track already has; the call must still succeed, but under another
    // ID.
    CompositionTrack* audio = composition.addMutableTrack(MediaType::Audio, video->trackID());
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(audio->trackID(), video->trackID());
    EXPECT_EQ(composition.addMutableTrack(MediaType::Other, 0), nullptr);
    EXPECT_EQ(composition.videoTrack(), video);
    EXPECT_EQ(composition.audioTrack(), audio);
    // Further audio tracks come after the first, each under an ID of its own.
    CompositionTrack* second = composition.addAudioTrack();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->mediaType(), MediaType::Audio);
    EXPECT_NE(second->trackID(), audio->trackID());
    EXPECT_NE(second->trackID(), video->trackID());
    // Adding more audio must not change which track audioTrack() returns: it stays the first.
    EXPECT_EQ(composition.audioTrack(), audio);
    EXPECT_EQ(composition.tracks().size(), 3u);
    EXPECT_EQ(composition.tracks().back(), second);
    // Subtitle and data tracks come only as side tracks, as many as asked for.
    for (MediaType side : {MediaType::Subtitle, MediaType::Data}) {
        // The general call refuses these types just as it does Other; addSideTrack is their only
        // way in, and it refuses audio in turn.
        EXPECT_EQ(composition.addMutableTrack(side, 0), nullptr);
        CompositionTrack* added = composition.addSideTrack(side);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->mediaType(), side);
    }
    EXPECT_EQ(composition.addSideTrack(MediaType::Audio), nullptr);
    // One video, two audio, one subtitle and one data track; the refused calls added nothing.
    EXPECT_EQ(composition.tracks().size(), 5u);
}

TEST(Composition, InsertedRangesLieEndToEndAndGiveTheTimeRange) {
    Composition composition;
    CompositionTrack* video = composition.addMutableTrack(MediaType::Video);
    const AssetTrack source = trackOf(MediaType::Video, 0, 9);
    // The source ranges are taken out of order, so a segment's place on the timeline can't be
    // mistaken for its place in the source. Lengths of 2, 3 and 4 seconds put the starts at 0, 2
    // and 5 and the end at 9.
    video->insertTimeRange(seconds(0, 2), source, CMTime::zero());
    video->insertTimeRange(seconds(6, 9), source, CMTime::make(2, 1));
    video->insertTimeRange(seconds(2, 6), source, CMTime::make(5, 1));
    ASSERT_EQ(video->segments().size(), 3u);
    EXPECT_EQ(video->segments()[1].compositionStart, CMTime::make(2, 1));
    EXPECT_EQ(video->segments()[1].sourceRange, seconds(6, 9));
    EXPECT_EQ(video->segments()[2].compositionStart, CMTime::make(5, 1));
    EXPECT_EQ(composition.timeRange(), seconds(0, 9));
}

TEST(Composition, InsertingBeforeASegmentMovesItLater) {
    Composition composition;
    CompositionTrack* audio = composition.addMutableTrack(MediaType::Audio);
    const AssetTrack source = trackOf(MediaType::Audio, 0, 9);
    audio->insertTimeRange(seconds(0, 2), source, CMTime::make(1, 1));
    // The segment already there holds 1 to 3 and the new one needs 0 to 3. Since the insertion
    // time lies ahead of that segment and not inside it, this is no error: the old segment moves
    // by the inserted 3 seconds, from 1 to 4.
    audio->insertTimeRange(seconds(4, 7), source, CMTime::zero());
    ASSERT_EQ(audio->segments().size(), 2u);
    EXPECT_EQ(audio->segments()[0].sourceRange, seconds(4, 7));
    EXPECT_EQ(audio->segments()[1].compositionStart, CMTime::make(4, 1));
}

TEST(Composition, RefusesRangesItCannotPlace) {
    Composition composition;
    CompositionTrack* video = composition.addMutableTrack(MediaType::Video);
    const AssetTrack source = trackOf(MediaType::Video, 1, 9);
    // Fills the timeline from 0 to 4, so 4 is a valid place to insert at, and the rows that use it
    // fail for their range or track alone.
    video->insertTimeRange(seconds(2, 6), source, CMTime::zero());
    struct Case {
        const char* name;
        CMTimeRange range;
        AssetTrack track;
        CMTime at;
    };
    // The source covers 1 to 9, so the first two ranges each reach one second outside it. The
    // audio track in the media type row covers 6 to 8, which leaves its type as the only reason to
    // refuse it.
    const Case cases[] = {
        {"before the track", seconds(0, 2), source, CMTime::make(4, 1)},
        {"after the track", seconds(8, 10), source, CMTime::make(4, 1)},
        {"empty", seconds(3, 3), source, CMTime::make(4, 1)},
        {"invalid", CMTimeRange::invalid(), source, CMTime::make(4, 1)},
        {"inside a segment", seconds(6, 8), source, CMTime::make(1, 1)},
        {"other media type", seconds(6, 8), trackOf(MediaType::Audio, 0, 9), CMTime::make(4, 1)},
        {"negative time", seconds(6, 8), source, CMTime::make(-1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_THROW(video->insertTimeRange(c.range, c.track, c.at), MediaError) << c.name;
    // A refused insertion must not leave a segment behind or split the one that is there.
    EXPECT_EQ(video->segments().size(), 1u);
}

// Silence takes any time of the timeline, whatever its format's track covers, as long as
// nothing else is there; it is audio only.
TEST(Composition, SilenceFillsTimeNoSegmentHolds) {
    Composition composition;
    CompositionTrack* audio = composition.addMutableTrack(MediaType::Audio);
    const AssetTrack sound = trackOf(MediaType::Audio, 0, 2);
    // Four seconds are asked for although the track covers only two. The start at 2 leaves a gap
    // before it, which is allowed.
    audio->insertSilence(CMTime::make(4, 1), sound, CMTime::make(2, 1));
    ASSERT_EQ(audio->segments().size(), 1u);
    EXPECT_EQ(audio->segments()[0].samples, SegmentSamples::Silence);
    EXPECT_EQ(audio->segments()[0].compositionStart, CMTime::make(2, 1));
    EXPECT_EQ(audio->end(), CMTime::make(6, 1));
    // Fits the gap from 0 to 2 exactly: touching the next segment is no overlap. Though inserted
    // last it comes first, as segments are kept in timeline order.
    audio->insertSilence(CMTime::make(2, 1), sound, CMTime::zero());
    EXPECT_EQ(audio->segments().front().compositionStart, CMTime::zero());
    struct Case {
        const char* name;
        CMTime duration;
        AssetTrack track;
        CMTime at;
    };
    // The first row would take 5 to 7 while silence holds 2 to 6. Time 8 is free, so the rows that
    // use it fail for their duration or format.
    const Case cases[] = {
        {"over a segment", CMTime::make(2, 1), sound, CMTime::make(5, 1)},
        {"empty", CMTime::zero(), sound, CMTime::make(8, 1)},
        {"in a video's format", CMTime::make(1, 1), trackOf(MediaType::Video, 0, 9),
         CMTime::make(8, 1)},
        {"negative time", CMTime::make(1, 1), sound, CMTime::make(-1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_THROW(audio->insertSilence(c.duration, c.track, c.at), MediaError) << c.name;
    CompositionTrack* video = composition.addMutableTrack(MediaType::Video);
    // Here the format is audio and the time is free; the video track itself is the reason to
    // refuse.
    EXPECT_THROW(video->insertSilence(CMTime::make(1, 1), sound, CMTime::zero()), MediaError);
    EXPECT_EQ(audio->segments().size(), 2u);
}

TEST(Composition, RestrictingCutsSegmentsToTheRangeAndMovesThemToZero) {
    Composition composition;
    CompositionTrack* video = composition.addMutableTrack(MediaType::Video);
    // Not the identity, so a cut that lost the transform would be noticed.
    video->setPreferredTransform({0, 1, -1, 0, 240, 0});
    const AssetTrack source = trackOf(MediaType::Video, 0, 9);
    video->insertTimeRange(seconds(0, 2), source, CMTime::zero());
    video->insertTimeRange(seconds(4, 8), source, CMTime::make(2, 1));

    // The cut crosses the seam at 2. The first segment keeps its second half, source 1 to 2, which
    // moves from 1 to 0; the second keeps its first second, source 4 to 5, which moves from 2 to
    // 1.
    const Composition cut = composition.restrictedTo(seconds(1, 3));
    const auto& segments = cut.videoTrack()->segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].sourceRange, seconds(1, 2));
    EXPECT_EQ(segments[0].compositionStart, CMTime::zero());
    EXPECT_EQ(segments[1].sourceRange, seconds(4, 5));
    EXPECT_EQ(segments[1].compositionStart, CMTime::make(1, 1));
    EXPECT_EQ(cut.videoTrack()->preferredTransform(), (CGAffineTransform{0, 1, -1, 0, 240, 0}));
    // The original is untouched: a copy owns its tracks.
    EXPECT_EQ(composition.videoTrack()->segments().size(), 2u);
    EXPECT_EQ(composition.timeRange(), seconds(0, 6));
}

} // namespace
