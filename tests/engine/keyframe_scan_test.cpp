// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/keyframe_scan.h"

#include "platform/base/cancellation.h"
#include "platform/media/input/keyframe_index.h"
#include "support/fixtures.h"
#include "support/time_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

// The fast path must never change the answer: on every file both ways give one list.
TEST(KeyframeScan, IndexAndEverySampleGiveIdenticalListsOnEveryFixture) {
    struct Case {
        const char* file;
        bool indexUsable;
    };
    const std::vector<Case> cases = {
        {"gop2_9s.mp4", true},
        {"late_key.mp4", true},
        {"rotated_cw.mp4", true},
        {"hevc.mov", true},
        {"two_video.mp4", true},
        {"three_audio.mp4", true},
        {"no_audio.mp4", true},
        {"Clip.MOV", true},
        {"intra.mov", true},
        {"fps2997.mp4", true},
        {"size640.mp4", true},
        {"crf_other.mp4", true},
        {"audio44k.mp4", true},
        {"fragmented.mp4", false},
        {"clip.mkv", false},
        {"export_landscape_720.mp4", true},
        {"export_late_audio.mp4", true},
        {"export_long_1080.mp4", true},
        {"export_odd_769.mp4", true},
        {"export_pcm.mov", true},
        {"export_portrait_1080.mp4", true},
        {"export_timecode.mov", true},
        {"video_after_audio_bframes.mp4", true},
        // Its second edit's decode times start over below the first's: no seek finds its samples.
        {"two_edits.mp4", false},
        {"still_end.mp4", true},
        {"h264_intra_refresh.mp4", true},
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
            EXPECT_EQ(indexed.frames, full.frames);
            EXPECT_TRUE(std::is_sorted(full.frames.begin(), full.frames.end()));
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

// A sync sample where a gradual refresh only begins is no place to start a copy: the first
// picture stays (nothing before it starts cleaner), the others go. An open GOP's I pictures,
// which the copy turns into IDR pictures, stay keyframes.
TEST(KeyframeScan, SyncSamplesThatOnlyBeginARefreshAreNoKeyframes) {
    const struct {
        const char* file;
        std::vector<double> keyframes;
    } cases[] = {
        {"h264_intra_refresh.mp4", {0}},
        {"h264_open_gop.mp4", {0, 1.5, 3, 4.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Asset asset = Asset::open(fixture(c.file));
        const AssetTrack& track = asset.videoTracks()[0];
        for (KeyframeRead how : {KeyframeRead::EverySample, KeyframeRead::Indexed})
            EXPECT_EQ(seconds(scanKeyframes(Asset::open(fixture(c.file)), track, how, {}).times),
                      c.keyframes);
    }
    // The file marks more than its first picture as sync samples.
    Asset asset = Asset::open(fixture("h264_intra_refresh.mp4"));
    const auto marked = readIndexedKeySamples(asset, asset.videoTracks()[0], [] {});
    ASSERT_TRUE(marked);
    EXPECT_GE(marked->size(), 3u);
}

// Every frame shown is listed, with its stored time, key or not; what the edit list hides
// is not, nor anything outside the track's range.
TEST(KeyframeScan, ListsEveryFrameShownWithinTheTrack) {
    for (KeyframeRead how : {KeyframeRead::EverySample, KeyframeRead::Indexed}) {
        SCOPED_TRACE(static_cast<int>(how));
        Asset whole = Asset::open(fixture("gop2_9s.mp4"));
        const AssetTrack track = whole.videoTracks()[0];
        const KeyframeScan scan = scanKeyframes(std::move(whole), track, how, {});
        ASSERT_EQ(scan.frames.size(), 270u); // 9 s at 30 fps
        for (size_t i = 0; i < scan.frames.size(); ++i)
            EXPECT_EQ(scan.frames[i], CMTime::make(static_cast<int64_t>(i), 30)) << i;
        for (const CMTime& keyframe : scan.times)
            EXPECT_TRUE(std::binary_search(scan.frames.begin(), scan.frames.end(), keyframe));

        Asset cut = Asset::open(fixture("late_key.mp4"));
        const AssetTrack cutTrack = cut.videoTracks()[0];
        const KeyframeScan late = scanKeyframes(std::move(cut), cutTrack, how, {});
        ASSERT_FALSE(late.frames.empty());
        EXPECT_EQ(late.frames.size(), 240u); // the 8 s the edit list shows
        EXPECT_FALSE(late.frames.front() < cutTrack.timeRange.start);
        EXPECT_TRUE(late.frames.back() < cutTrack.timeRange.end());
    }
}

namespace {

// The size of the file's top-level movie header box, found by walking the boxes.
int64_t movieBoxSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const int64_t fileSize = static_cast<int64_t>(std::filesystem::file_size(file));
    for (int64_t offset = 0; offset + 8 <= fileSize;) {
        unsigned char header[16] = {};
        in.seekg(offset);
        in.read(reinterpret_cast<char*>(header), sizeof header);
        auto big = [&](int at, int count) {
            int64_t value = 0;
            for (int i = 0; i < count; ++i)
                value = (value << 8) | header[at + i];
            return value;
        };
        int64_t size = big(0, 4);
        if (size == 1)
            size = big(8, 8);
        else if (size == 0)
            size = fileSize - offset;
        if (std::string(reinterpret_cast<char*>(header) + 4, 4) == "moov")
            return size;
        if (size < 8)
            break;
        offset += size;
    }
    return -1;
}

} // namespace

// Once the header is parsed, the keyframe list costs no read of the file at all: the
// index path never asks for a sample's bytes, not even a key sample's.
TEST(KeyframeScan, IndexPathReadsNoSampleDataFromTheFile) {
    for (const char* name : {"gop2_9s.mp4", "hevc.mov", "export_long_1080.mp4"}) {
        SCOPED_TRACE(name);
        Asset asset = Asset::open(fixture(name));
        const AssetTrack& track = asset.videoTracks()[0];
        const int64_t afterHeader = asset.input().bytesRead();
        auto indexed = readIndexedKeySamples(asset, track, [] {});
        ASSERT_TRUE(indexed);
        EXPECT_FALSE(indexed->empty());
        EXPECT_EQ(asset.input().bytesRead(), afterHeader);
        // Opening reads the header and the few samples the library decodes to learn the
        // picture's format, whatever the length of the file.
        const int64_t movie = movieBoxSize(fixture(name));
        ASSERT_GT(movie, 0);
        EXPECT_LE(afterHeader, movie + (1 << 20));

        // Against the full read, which takes every sample of the track from the file.
        Asset again = Asset::open(fixture(name));
        const int64_t before = again.input().bytesRead();
        SampleReader reader(again, again.videoTracks()[0]);
        while (reader.next()) {
        }
        EXPECT_GT(again.input().bytesRead() - before, 0);
    }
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
