// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/reencode_export.h"

#include "support/export_composition.h"
#include "support/fixtures.h"
#include "support/media_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

namespace {

namespace fs = std::filesystem;

VideoComposition plainComposition(const Composition& composition, CGSize size,
                                  CMTime frameDuration) {
    VideoComposition rendering{size, frameDuration, {}};
    for (const CompositionSegment& segment : composition.videoTrack()->segments()) {
        VideoCompositionLayerInstruction layer(composition.videoTrack()->trackID());
        layer.setTransform(CGAffineTransform::identity(), segment.compositionStart);
        rendering.instructions.push_back(
            {CMTimeRange::make(segment.compositionStart, segment.sourceRange.duration), {layer}});
    }
    return rendering;
}

// Re-encodes the composition drawn plainly at `size` into `name`'s scratch folder; the
// export must end with its progress full.
fs::path exportPlainly(const Composition& composition, CGSize size, CMTime frameDuration,
                       const std::string& name) {
    const fs::path out = scratchDirectory(name) / "out.mp4";
    const CreatedFile file(out);
    ExportProgress progress;
    exportReencoded({composition, plainComposition(composition, size, frameDuration), file,
                     MovieFileType::MPEG4},
                    progress, {});
    EXPECT_EQ(progress.fraction(), 1.0f);
    return out;
}

TEST(ReencodeExport, EncodesH264HighAndAacAtTheCompositionsConstantRate) {
    const Composition composition =
        compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 2}, {fixture("no_audio.mp4"), 2, 4}});
    // 25 frames a second out of 30 fps sources.
    const fs::path out =
        exportPlainly(composition, {320, 240}, CMTime::make(2400, 60000), "reencode_settings");

    const media_probe::File probed = media_probe::probe(out);
    const media_probe::Stream& video = probed.streams[probed.streamOf(AVMEDIA_TYPE_VIDEO)];
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.profile, "High");
    EXPECT_EQ(video.pixelFormat, "yuv420p");
    EXPECT_EQ(av_cmp_q(video.frameRate, AVRational{25, 1}), 0);
    EXPECT_FALSE(video.displayMatrix.has_value());
    const media_probe::Stream& audio = probed.streams[probed.streamOf(AVMEDIA_TYPE_AUDIO)];
    EXPECT_EQ(audio.codec, "aac");
    EXPECT_EQ(audio.profile, "LC");
    EXPECT_EQ(audio.sampleRate, 48000);
    EXPECT_EQ(audio.channels, 1);

    // Every frame slot filled, the pictures evenly spaced.
    const std::vector<media_probe::Packet> frames = probed.packetsOf(video.index);
    EXPECT_EQ(frames.size(), 100u);
    // The second clip has no audio: silence keeps the audio as long as the video.
    const std::vector<media_probe::Packet> sound = probed.packetsOf(audio.index);
    EXPECT_NEAR(sound.back().endSeconds(), 4.0, 0.03);
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
}

// The movie is described as its first clip: its creation time, title, location and camera
// keys, and none of the second clip's.
TEST(ReencodeExport, KeepsTheFirstClipsMovieMetadata) {
    const fs::path first = fixture("movie_metadata.mov");
    const Composition composition =
        compositionOfPieces({{first, 0, 1}, {fixture("udta_metadata.mp4"), 0, 1}});
    const media_probe::File probed = media_probe::probe(
        exportPlainly(composition, {320, 240}, CMTime::make(1000, 30000), "reencode_metadata"));
    std::map<std::string, std::string> expected = media_probe::probe(first).metadata;
    ASSERT_TRUE(expected.count("com.apple.quicktime.make"));
    for (const char* own : {"major_brand", "minor_version", "compatible_brands", "encoder"})
        expected.erase(own);
    for (const auto& [key, value] : expected) {
        const auto kept = probed.metadata.find(key);
        ASSERT_NE(kept, probed.metadata.end()) << key;
        EXPECT_EQ(kept->second, value) << key;
    }
    EXPECT_EQ(probed.metadata.at("title"), "Harbour at dawn");
}

TEST(ReencodeExport, DrawsEachSegmentWithItsOwnLayerTransform) {
    const Composition composition = compositionOfPieces(
        {{fixture("export_portrait_1080.mp4"), 0, 1}, {fixture("export_landscape_720.mp4"), 0, 1}});
    VideoComposition rendering{{1080, 1920}, CMTime::make(2000, 60000), {}};
    const int track = composition.videoTrack()->trackID();
    const CGAffineTransform transforms[] = {{0, 1, -1, 0, 1080, 0},
                                            {0.84375, 0, 0, 0.84375, 0, 656.25}};
    for (int i = 0; i < 2; ++i) {
        VideoCompositionLayerInstruction layer(track);
        layer.setTransform(transforms[i], CMTime::make(i, 1));
        rendering.instructions.push_back(
            {CMTimeRange::make(CMTime::make(i, 1), CMTime::make(1, 1)), {layer}});
    }
    const fs::path out = scratchDirectory("reencode_layers") / "out.mp4";
    const CreatedFile file(out);
    ExportProgress progress;
    exportReencoded({composition, rendering, file, MovieFileType::MPEG4}, progress, {});

    const media_probe::Decoded decoded = media_probe::decodeVideo(out, {15, 45});
    EXPECT_EQ(decoded.frames, 60);
    ASSERT_EQ(decoded.pictures.size(), 2u);
    const media_probe::Picture& portrait = decoded.pictures[0];
    ASSERT_EQ(portrait.width, 1080);
    ASSERT_EQ(portrait.height, 1920);
    EXPECT_GT(portrait.meanLuma(0, 0, 1080, 1920), 150);
    const media_probe::Picture& landscape = decoded.pictures[1];
    EXPECT_LT(landscape.meanLuma(0, 0, 1080, 650), 20);
    EXPECT_GT(landscape.meanLuma(0, 664, 1080, 1256), 150);
    EXPECT_LT(landscape.meanLuma(0, 1270, 1080, 1920), 20);
}

TEST(ReencodeExport, PlacesEachSegmentsAudioAtItsTimeWithSilenceAround) {
    // 44.1 kHz audio resampled, then a clip whose audio starts 0.5 s after its picture.
    const Composition composition = compositionOfPieces(
        {{fixture("audio44k.mp4"), 0, 2}, {fixture("export_late_audio.mp4"), 0, 2}});
    const fs::path out =
        exportPlainly(composition, {320, 240}, CMTime::make(2000, 60000), "reencode_audio");
    const media_probe::File probed = media_probe::probe(out);
    const media_probe::Stream& audio = probed.streams[probed.streamOf(AVMEDIA_TYPE_AUDIO)];
    EXPECT_EQ(audio.sampleRate, 48000);
    const std::vector<media_probe::Packet> sound = probed.packetsOf(audio.index);
    EXPECT_NEAR(sound.back().endSeconds(), 4.0, 0.03);
    // Silence encodes to a few bytes a packet, a tone to many more.
    auto largestWithin = [&](double start, double end) {
        size_t largest = 0;
        for (const media_probe::Packet& packet : sound)
            if (packet.ptsSeconds() >= start && packet.endSeconds() <= end)
                largest = std::max(largest, packet.size);
        return largest;
    };
    auto smallestWithin = [&](double start, double end) {
        size_t smallest = SIZE_MAX;
        for (const media_probe::Packet& packet : sound)
            if (packet.ptsSeconds() >= start && packet.endSeconds() <= end)
                smallest = std::min(smallest, packet.size);
        return smallest;
    };
    const size_t silence = largestWithin(2.05, 2.45);
    EXPECT_LT(silence * 4, smallestWithin(0.1, 1.9));
    EXPECT_LT(silence * 4, smallestWithin(2.6, 3.9));
}

// The options x264 records in its stream ("... threads=13 ... rc_lookahead=10 ..."): the
// value of one, or -1.
int x264Option(const fs::path& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t options = bytes.find("x264 - core");
    if (options == std::string::npos)
        return -1;
    const size_t at = bytes.find(" " + name + "=", options);
    if (at == std::string::npos)
        return -1;
    return std::atoi(bytes.c_str() + at + name.size() + 2);
}

TEST(ReencodeExport, TheEncoderKeepsFewFramesInFlightWhateverTheCores) {
    // x264 on its own runs one and a half frame threads per core and looks 40 frames
    // ahead, each a full picture held: a gigabyte of 1080p on a many-core machine.
    const Composition composition =
        compositionOfPieces({{fixture("export_portrait_1080.mp4"), 0, 1}});
    const fs::path out = scratchDirectory("reencode_frames_in_flight") / "out.mp4";
    const CreatedFile file(out);
    ExportProgress progress;
    exportReencoded({composition,
                     plainComposition(composition, {1080, 1920}, CMTime::make(2000, 60000)), file,
                     MovieFileType::MPEG4},
                    progress, {});
    const int threads = x264Option(out, "threads");
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 13);
    EXPECT_EQ(x264Option(out, "rc_lookahead"), 10);
}

} // namespace
