// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/input/asset.h"

#include "platform/media/av/format_description_reader.h"
#include "support/ffprobe.h"
#include "support/fixtures.h"
#include "support/sample_entry_boxes.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mem.h>
}

namespace {

// Each of these has to open; they differ in track count, codec, frame and sample rate, rotation
// and container layout, and one has an upper-case extension.
const std::vector<std::string> readableFixtures = {
    "gop2_9s.mp4",     "late_key.mp4", "rotated_cw.mp4", "hevc.mov",      "two_video.mp4",
    "three_audio.mp4", "no_audio.mp4", "Clip.MOV",       "intra.mov",     "fragmented.mp4",
    "fps2997.mp4",     "audio44k.mp4", "cover_art.mp4",  "audio_only.mp4"};

// Gives the error text, or a marker when the file opens, so that a file wrongly accepted shows up
// as a plain text difference. Exceptions other than MediaError pass through and fail the test.
std::string messageOf(const std::filesystem::path& file) {
    try {
        Asset::open(file);
    } catch (const MediaError& error) {
        return error.what();
    }
    return "(opened)";
}

} // namespace

// Every property is compared with what ffprobe says about the same file.
TEST(Asset, TracksAndTheirPropertiesAgreeWithFfprobe) {
    for (const std::string& name : readableFixtures) {
        SCOPED_TRACE(name);
        const auto file = fixture(name);
        Asset asset = Asset::open(file);
        std::vector<ProbedStream> video, audio;
        // Sorts the probed streams as the asset should: attached pictures are dropped, other kinds
        // are ignored, and file order is kept so that equal indexes mean the same track.
        for (const ProbedStream& stream : probeStreams(file)) {
            if (stream.codecType == "video" && !stream.attachedPicture)
                video.push_back(stream);
            else if (stream.codecType == "audio")
                audio.push_back(stream);
        }
        // Both counts must match before the loops below pair the tracks by index.
        ASSERT_EQ(asset.videoTracks().size(), video.size());
        ASSERT_EQ(asset.audioTracks().size(), audio.size());

        // Checks what video and audio share. It is run for each track ahead of the checks for its
        // own kind.
        auto checkCommon = [&](const AssetTrack& track, const ProbedStream& probed) {
            EXPECT_EQ(track.url, file);
            EXPECT_EQ(track.trackID, probed.index);
            EXPECT_EQ(track.timeBase.num, probed.timeBaseNum);
            EXPECT_EQ(track.timeBase.den, probed.timeBaseDen);
            // Ticks times the numerator, over the denominator, gives seconds without rounding:
            // 1024 ticks of 1/12800 are 1024/12800 = 0.08 s.
            const CMTime start =
                CMTime::make(probed.startPts * probed.timeBaseNum, probed.timeBaseDen);
            const CMTime duration =
                CMTime::make(probed.durationTs * probed.timeBaseNum, probed.timeBaseDen);
            // A fragmented file states no start: ffprobe fills in its first packet's time,
            // the track itself starts at zero. Both end at the same time.
            if (name != "fragmented.mp4") {
                EXPECT_EQ(track.timeRange.start, start) << track.timeRange.start.description();
                EXPECT_EQ(track.timeRange.duration, duration)
                    << track.timeRange.duration.description();
            } else {
                EXPECT_EQ(track.timeRange.start, CMTime::zero());
            }
            // Holds for the fragmented file too: its track starts earlier than the probe says, so
            // its duration has to be longer by that much.
            EXPECT_EQ(track.timeRange.end(), start + duration);
            // Exactly in the stream's own time base, not rescaled.
            EXPECT_EQ(track.timeRange.start.timescale, probed.timeBaseDen);
            ASSERT_EQ(track.formatDescriptions.size(), 1u);
            // The subtype is a four-character code; spelled out as text it has to be the codec tag
            // the probe prints.
            EXPECT_EQ(fourCharCodeText(track.formatDescriptions[0].mediaSubtype()),
                      probed.codecTag);
        };
        for (size_t i = 0; i < video.size(); ++i) {
            const AssetTrack& track = asset.videoTracks()[i];
            checkCommon(track, video[i]);
            EXPECT_EQ(track.mediaType, MediaType::Video);
            EXPECT_EQ(track.naturalSize, (CGSize{double(video[i].width), double(video[i].height)}));
            // Divides as doubles and narrows once at the end: 30000/1001 gives about 29.97.
            // EXPECT_FLOAT_EQ leaves room for the last bits.
            EXPECT_FLOAT_EQ(track.nominalFrameRate,
                            float(double(video[i].frameRateNum) / video[i].frameRateDen));
            const auto& m = video[i].displayMatrix;
            // A stream without a display matrix is expected to be shown as stored.
            CGAffineTransform expected = CGAffineTransform::identity();
            // The nine values are a 3 x 3 matrix, row by row. Those used here are 16.16 fixed
            // point, so 65536 stands for 1.0 and a shift of 240 is stored as 15728640. Entries 2,
            // 5 and 8 form the last column, which an affine transform leaves implied.
            if (m.size() == 9)
                expected = {m[0] / 65536.0, m[1] / 65536.0, m[3] / 65536.0,
                            m[4] / 65536.0, m[6] / 65536.0, m[7] / 65536.0};
            EXPECT_EQ(track.preferredTransform, expected);
            const FormatDescriptionContent& format = track.formatDescriptions[0].content();
            EXPECT_EQ(format.mediaType, MediaType::Video);
            EXPECT_EQ(format.width, video[i].width);
            EXPECT_EQ(format.height, video[i].height);
        }
        for (size_t i = 0; i < audio.size(); ++i) {
            const AssetTrack& track = asset.audioTracks()[i];
            checkCommon(track, audio[i]);
            EXPECT_EQ(track.mediaType, MediaType::Audio);
            const FormatDescriptionContent& format = track.formatDescriptions[0].content();
            EXPECT_EQ(format.mediaType, MediaType::Audio);
            EXPECT_EQ(format.sampleRate, audio[i].sampleRate);
            EXPECT_EQ(format.channelCount, audio[i].channels);
        }
    }
}

TEST(Asset, PortraitRecordingGivesTheTrackMatrixWithItsTranslation) {
    Asset asset = Asset::open(fixture("rotated_cw.mp4"));
    ASSERT_EQ(asset.videoTracks().size(), 1u);
    const AssetTrack& track = asset.videoTracks()[0];
    // With these values a point (x, y) goes to (240 - y, x). The stored 320 x 240 picture
    // therefore lands at 0-240 across and 0-320 down; without the 240 it would lie left of the
    // origin.
    EXPECT_EQ(track.preferredTransform, (CGAffineTransform{0, 1, -1, 0, 240, 0}));
    EXPECT_EQ(track.naturalSize, (CGSize{320, 240})); // stored size, before the turn
}

TEST(Asset, TracksComeInFileOrderAndCoverArtIsNoVideoTrack) {
    Asset two = Asset::open(fixture("two_video.mp4"));
    ASSERT_EQ(two.videoTracks().size(), 2u);
    // The two sizes differ, so they show which track came first.
    EXPECT_EQ(two.videoTracks()[0].naturalSize, (CGSize{320, 240}));
    EXPECT_EQ(two.videoTracks()[1].naturalSize, (CGSize{160, 120}));
    EXPECT_TRUE(two.audioTracks().empty());

    Asset three = Asset::open(fixture("three_audio.mp4"));
    ASSERT_EQ(three.audioTracks().size(), 3u);
    // The three rates serve as labels: compared unsorted, they prove the order as well as the
    // number of tracks.
    std::vector<int> rates;
    for (const AssetTrack& track : three.audioTracks())
        rates.push_back(track.formatDescriptions[0].content().sampleRate);
    EXPECT_EQ(rates, (std::vector<int>{48000, 44100, 22050}));

    // The picture is there as a stream, but it is no video track.
    const auto coverFile = fixture("cover_art.mp4");
    // Confirms first that the file really has an attached picture. Otherwise the empty list of
    // video tracks below would prove nothing.
    bool probedPicture = false;
    for (const ProbedStream& stream : probeStreams(coverFile))
        probedPicture |= stream.codecType == "video" && stream.attachedPicture;
    EXPECT_TRUE(probedPicture);
    Asset cover = Asset::open(coverFile);
    EXPECT_TRUE(cover.videoTracks().empty());
    EXPECT_EQ(cover.audioTracks().size(), 1u);
}

// Subtitles and a camera's metadata are side tracks; a timecode track and the text track
// that holds the chapters are not, as a copy writes those anew.
TEST(Asset, SubtitlesAndCameraMetadataAreSideTracks) {
    namespace fs = std::filesystem;
    const fs::path marked = fixture("chapters_subtitles.mp4");
    const fs::path metadata = scratchDirectory("asset_side_tracks") / "gpmd.mp4";
    // Makes a second file from the first in which the subtitle track is labelled as metadata, so
    // the same layout can be tested with the other kind of side track.
    sample_entry_boxes::retagFirstTrack(marked, metadata, "sbtl", "meta", "gpmd");
    struct Case {
        fs::path file;
        std::vector<MediaType> side;
    };
    // The timecode file expects an empty list, which shows that its timecode track is left out.
    for (const Case& c : {Case{marked, {MediaType::Subtitle}}, Case{metadata, {MediaType::Data}},
                          Case{fixture("timecode_25.mov"), {}}}) {
        SCOPED_TRACE(c.file.filename().string());
        const Asset asset = Asset::open(c.file);
        std::vector<MediaType> side;
        for (const AssetTrack& track : asset.sideTracks()) {
            side.push_back(track.mediaType);
            EXPECT_GT(track.timeRange.duration, CMTime::zero());
        }
        // Compares the whole list, so a chapter text track that slipped in would fail it as surely
        // as a missing subtitle track.
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(asset.videoTracks().size(), 1u);
        EXPECT_EQ(asset.audioTracks().size(), 1u);
    }
}

// The caller knows which file it opened: the message is the reason alone.
TEST(Asset, FilesThatAreNotMediaFailWithASentenceForTheLibrarysCode) {
    // One sentence serves an empty file, plain text and a cut header alike. The comparison is
    // exact, down to the curly apostrophe.
    const std::string damaged = "The file is damaged or isn’t a video that can be read.";
    EXPECT_EQ(messageOf(fixture("empty.mp4")), damaged);
    EXPECT_EQ(messageOf(fixture("text.mp4")), damaged);
    EXPECT_EQ(messageOf(fixture("truncated_header.mp4")), damaged);
    // Nothing is ever written under this name, so opening it has to report a missing file and not
    // a damaged one.
    EXPECT_EQ(messageOf(scratchDirectory("Asset.Missing") / "gone.mp4"),
              "The file isn’t there: it may have been moved, renamed or deleted.");
}

TEST(Asset, OnlyTheQuickTimeFamilyHasASampleIndex) {
    EXPECT_TRUE(Asset::open(fixture("gop2_9s.mp4")).hasSampleIndex());
    EXPECT_TRUE(Asset::open(fixture("hevc.mov")).hasSampleIndex());
    // Matroska is the counterexample: the file can be opened as an asset, yet it answers no.
    EXPECT_FALSE(Asset::open(fixture("clip.mkv")).hasSampleIndex());
}

// Crafted headers can ask for hundreds of MB in one piece; the bound makes that an
// ordinary failure of the file, not an allocation the process has to survive.
TEST(Asset, AHeaderAskingForMoreThanTheAllocationBoundFailsWithAClearMessage) {
    // One byte over the bound. FFmpeg keeps its allocation limit for the whole process, so a null
    // here shows that the limit is in force before any file is opened in this test.
    void* tooLarge = av_malloc(maxMediaAllocation + 1);
    EXPECT_EQ(tooLarge, nullptr);
    // av_free accepts null, and it returns the memory if the expectation above has failed.
    av_free(tooLarge);
    // This failure has a sentence of its own, apart from the general one for damaged files, so the
    // text also shows which path was taken.
    EXPECT_EQ(messageOf(fixture("huge_sample_table.mp4")),
              "The file is damaged: its header asks for more memory than any video needs.");
}
