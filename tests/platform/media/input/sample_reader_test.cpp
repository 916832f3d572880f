// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/input/sample_reader.h"

#include "platform/media/av/stream_time.h"
#include "support/ffprobe.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

// Checks that a SampleReader walks one track's stored samples to the end, against what ffprobe
// lists for the same file. Each test opens an Asset, hands it with one of its video tracks to a
// reader, then calls next(), which gives an empty result once the samples run out. A file cut
// short has to throw instead, so the two endings stay distinguishable.
TEST(SampleReader, GivesEveryStoredSampleOfOneTrackInStorageOrderAsFfprobeSeesThem) {
    struct Case {
        const char* file;
        int videoTrack;
        // Has to name the same stream as videoTrack: both count video streams only, from zero, so
        // track 1 pairs with v:1.
        const char* selector;
    };
    for (const Case& c : {Case{"gop2_9s.mp4", 0, "v:0"}, Case{"late_key.mp4", 0, "v:0"},
                          Case{"two_video.mp4", 1, "v:1"}, Case{"fragmented.mp4", 0, "v:0"},
                          Case{"intra.mov", 0, "v:0"}}) {
        SCOPED_TRACE(c.file);
        const auto file = fixture(c.file);
        Asset asset = Asset::open(file);
        const AssetTrack& track = asset.videoTracks().at(c.videoTrack);
        SampleReader reader(asset, track);
        std::vector<StoredSample> samples;
        while (auto sample = reader.next())
            samples.push_back(*sample);

        std::vector<ProbedPacket> expected = probePackets(file, c.selector);
        // Stops here on a mismatch, because the loop below indexes expected by the position in
        // samples.
        ASSERT_EQ(samples.size(), expected.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            SCOPED_TRACE(i);
            // ffprobe's pts and dts are counts of the track's time base, so they are converted
            // with it before the comparison.
            EXPECT_EQ(samples[i].presentationTime,
                      timeFromStream(expected[i].pts, avRational(track.timeBase)));
            EXPECT_EQ(samples[i].decodeTime,
                      timeFromStream(expected[i].dts, avRational(track.timeBase)));
            EXPECT_EQ(samples[i].position, expected[i].pos);
            EXPECT_EQ(samples[i].key, expected[i].key);
            EXPECT_EQ(samples[i].discard, expected[i].discard);
        }
    }
}

TEST(SampleReader, StorageOrderIsNotPresentationOrderWithBFrames) {
    Asset asset = Asset::open(fixture("gop2_9s.mp4"));
    SampleReader reader(asset, asset.videoTracks()[0]);
    std::vector<CMTime> times;
    while (auto sample = reader.next())
        times.push_back(sample->presentationTime);
    // A B-frame is stored after the later picture it refers to, so the presentation times step
    // back somewhere.
    EXPECT_FALSE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(times.size(), 270u);
}

TEST(SampleReader, LeadInSamplesBeforeTheEditAreMarkedDiscard) {
    Asset asset = Asset::open(fixture("late_key.mp4"));
    SampleReader reader(asset, asset.videoTracks()[0]);
    auto first = reader.next();
    // An empty result ends the test here, before it is dereferenced below.
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->key);
    EXPECT_TRUE(first->discard);
    // The edit begins at time zero, so a sample ahead of it has a negative time.
    EXPECT_LT(first->presentationTime, CMTime::zero());
}

TEST(SampleReader, AFileCutShortFailsInsteadOfEndingEarly) {
    Asset asset = Asset::open(fixture("truncated.mp4"));
    SampleReader reader(asset, asset.videoTracks()[0]);
    try {
        while (reader.next()) {
        }
        // Reached only when next() came back empty, which would mean the cut was taken for a
        // normal end.
        FAIL() << "expected a MediaError";
    } catch (const MediaError& error) {
        EXPECT_STREQ(error.what(), "The file is incomplete: it ends before its last video sample.");
    }
}
