#include "engine/keyframe_scan.h"

#include "platform/media/cancellation.h"
#include "platform/media/keyframe_index.h"
#include "support/fixtures.h"
#include "support/time_lists.h"

#include <gtest/gtest.h>

// The fast path must never change the answer: on every file both ways give one list.
TEST(KeyframeScan, IndexAndEverySampleGiveIdenticalListsOnEveryFixture) {
    struct Case {
        const char* file;
        bool indexUsable;
    };
    const std::vector<Case> cases = {
        {"gop2_9s.mp4", true},  {"late_key.mp4", true},    {"rotated_cw.mp4", true},
        {"hevc.mov", true},     {"two_video.mp4", true},   {"three_audio.mp4", true},
        {"no_audio.mp4", true}, {"Clip.MOV", true},        {"intra.mov", true},
        {"fps2997.mp4", true},  {"size640.mp4", true},     {"crf_other.mp4", true},
        {"audio44k.mp4", true}, {"fragmented.mp4", false}, {"clip.mkv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<AssetTrack> tracks = Asset::open(fixture(c.file)).videoTracks();
        for (const AssetTrack& track : tracks) {
            SCOPED_TRACE(track.trackID);
            KeyframeScan full =
                scanKeyframes(Asset::open(fixture(c.file)), track, KeyframeRead::EverySample, {});
            KeyframeScan indexed =
                scanKeyframes(Asset::open(fixture(c.file)), track, KeyframeRead::Indexed, {});
            EXPECT_FALSE(full.usedIndex);
            EXPECT_EQ(indexed.usedIndex, c.indexUsable);
            EXPECT_FALSE(full.times.empty());
            EXPECT_EQ(indexed.times, full.times) << ::testing::PrintToString(seconds(full.times));
            // Exactly as stored: the same timescales, not only the same instants.
            for (size_t i = 0; i < std::min(indexed.times.size(), full.times.size()); ++i)
                EXPECT_EQ(indexed.times[i].timescale, full.times[i].timescale);
        }
    }
}

TEST(KeyframeScan, LeadInKeySampleMarkedDiscardIsNoKeyframe) {
    Asset asset = Asset::open(fixture("late_key.mp4"));
    const AssetTrack& track = asset.videoTracks()[0];
    for (KeyframeRead how : {KeyframeRead::EverySample, KeyframeRead::Indexed}) {
        EXPECT_EQ(
            seconds(scanKeyframes(Asset::open(fixture("late_key.mp4")), track, how, {}).times),
            (std::vector<double>{1, 3, 5, 7}));
    }
    // The index path hands the lead-in key sample over too, marked discard.
    auto indexed = readIndexedKeySamples(asset, track, [] {});
    ASSERT_TRUE(indexed);
    ASSERT_EQ(indexed->size(), 5u);
    EXPECT_TRUE(indexed->front().key);
    EXPECT_TRUE(indexed->front().discard);
    EXPECT_LT(indexed->front().presentationTime, CMTime::zero());
    for (size_t i = 1; i < indexed->size(); ++i)
        EXPECT_FALSE((*indexed)[i].discard);
}

TEST(KeyframeScan, IndexIsNotTrustedForAFileCutShort) {
    Asset asset = Asset::open(fixture("truncated.mp4"));
    EXPECT_TRUE(indexReachesPastEnd(asset, asset.videoTracks()[0]));
    EXPECT_FALSE(readIndexedKeySamples(asset, asset.videoTracks()[0], [] {}));
    Asset whole = Asset::open(fixture("gop2_9s.mp4"));
    EXPECT_FALSE(indexReachesPastEnd(whole, whole.videoTracks()[0]));
    // The full read then reports the damage instead of a shorter list.
    const AssetTrack track = asset.videoTracks()[0];
    EXPECT_THROW(scanKeyframes(std::move(asset), track, KeyframeRead::Indexed, {}), MediaError);
}

TEST(KeyframeScan, CancellationIsCheckedOncePerSampleRead) {
    Asset asset = Asset::open(fixture("gop2_9s.mp4"));
    const AssetTrack& track = asset.videoTracks()[0];
    // Stopping inside the per-sample check ends the read at once.
    int calls = 0;
    EXPECT_THROW(readIndexedKeySamples(asset, track,
                                       [&] {
                                           if (++calls == 3)
                                               throw CancellationError();
                                       }),
                 CancellationError);
    EXPECT_EQ(calls, 3);
    std::stop_source stop;
    stop.request_stop();
    for (KeyframeRead how : {KeyframeRead::EverySample, KeyframeRead::Indexed}) {
        EXPECT_THROW(
            scanKeyframes(Asset::open(fixture("gop2_9s.mp4")), track, how, stop.get_token()),
            CancellationError);
    }
}
