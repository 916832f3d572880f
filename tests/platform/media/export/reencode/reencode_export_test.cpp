// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/reencode_export.h"

#include "support/export_composition.h"
#include "support/fixtures.h"
#include "support/media_probe.h"
#include "support/picture_similarity.h"
#include "support/sample_entry_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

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
                       const std::string& name, MovieFileType type = MovieFileType::MPEG4) {
    const fs::path out =
        scratchDirectory(name) / (type == MovieFileType::MPEG4 ? "out.mp4" : "out.mov");
    const CreatedFile file(out);
    ExportProgress progress;
    exportReencoded({composition, plainComposition(composition, size, frameDuration), file, type},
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

// Big-endian fields of a box.
void put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The PQ levels clip graded, as a grading tool says it in 'mdcv' and 'clli': a BT.2020
// display of 4000 cd/m² (primaries green, blue, red and white point in 0.00002 units,
// luminance in 0.0001 cd/m²), content light 3000 and frame average 500 cd/m².
fs::path gradedPqClip() {
    const fs::path out = scratchDirectory("reencode_graded_source") / "graded.mp4";
    std::vector<uint8_t> boxes;
    put(boxes, 32, 4);
    boxes.insert(boxes.end(), {'m', 'd', 'c', 'v'});
    for (uint32_t coordinate : {8500, 39850, 6550, 2300, 35400, 14600, 15635, 16450})
        put(boxes, coordinate, 2);
    put(boxes, 40000000, 4);
    put(boxes, 50, 4);
    put(boxes, 12, 4);
    boxes.insert(boxes.end(), {'c', 'l', 'l', 'i'});
    put(boxes, 3000, 2);
    put(boxes, 500, 2);
    sample_entry_boxes::addToFirstEntry(fixture("hdr_levels_pq.mp4"), out, "vide", boxes);
    return out;
}

// What the HEVC decoder found in the stream's SEI of its first picture: the mastering
// display's peak and the content light, in cd/m² (0 where there is none).
std::pair<double, unsigned> firstPicturesHdrSei(const fs::path& file) {
    media_probe::Decoding decoding = media_probe::openDecoding(file, AVMEDIA_TYPE_VIDEO);
    Packet packet = makePacket();
    Frame frame = makeFrame();
    while (av_read_frame(decoding.context.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == decoding.stream->index;
        if (ours)
            avcodec_send_packet(decoding.decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (ours && avcodec_receive_frame(decoding.decoder.get(), frame.get()) == 0)
            break;
    }
    std::pair<double, unsigned> found{0, 0};
    if (const AVFrameSideData* display =
            av_frame_get_side_data(frame.get(), AV_FRAME_DATA_MASTERING_DISPLAY_METADATA))
        found.first = av_q2d(
            reinterpret_cast<const AVMasteringDisplayMetadata*>(display->data)->max_luminance);
    if (const AVFrameSideData* light =
            av_frame_get_side_data(frame.get(), AV_FRAME_DATA_CONTENT_LIGHT_LEVEL))
        found.second = reinterpret_cast<const AVContentLightMetadata*>(light->data)->MaxCLL;
    return found;
}

// A join of HDR clips of one transfer stays HDR: 10-bit HEVC with the transfer, BT.2020 and
// the first clip's grade in the container and the stream, its pictures as they were.
TEST(ReencodeExport, KeepsHdrOfOneTransferAsHevcMain10) {
    const fs::path graded = gradedPqClip();
    const fs::path hlg = fixture("hdr_levels_hlg.mp4");
    struct Case {
        const char* name;
        fs::path first;
        fs::path second;
        MovieFileType type;
        const char* transfer;
        double gradedPeak;
    };
    const Case cases[] = {
        {"PQ to MP4", graded, fixture("hdr_pq.mov"), MovieFileType::MPEG4, "smpte2084", 4000},
        {"PQ to MOV", graded, fixture("hdr_pq.mov"), MovieFileType::QuickTimeMovie, "smpte2084",
         4000},
        {"HLG to MP4", hlg, hlg, MovieFileType::MPEG4, "arib-std-b67", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out =
            exportPlainly(compositionOfPieces({{c.first, 0, 1}, {c.second, 0, 1}}), {320, 240},
                          CMTime::make(1, 25), "reencode_hdr_kept", c.type);
        const media_probe::File probed = media_probe::probe(out);
        const media_probe::Stream& video = probed.streams[probed.streamOf(AVMEDIA_TYPE_VIDEO)];
        EXPECT_EQ(video.codec, "hevc");
        EXPECT_EQ(video.tag, "hvc1");
        EXPECT_EQ(video.profile, "Main 10");
        EXPECT_EQ(video.pixelFormat, "yuv420p10le");
        EXPECT_EQ(video.colorPrimaries, "bt2020");
        EXPECT_EQ(video.colorTransfer, c.transfer);
        EXPECT_EQ(video.colorSpace, "bt2020nc");
        const media_probe::File source = media_probe::probe(c.first);
        const media_probe::Stream& from = source.streams[source.streamOf(AVMEDIA_TYPE_VIDEO)];
        EXPECT_EQ(video.masteringDisplay, from.masteringDisplay);
        EXPECT_EQ(video.contentLightLevel, from.contentLightLevel);
        EXPECT_EQ(from.masteringDisplay.empty(), c.gradedPeak == 0);
        const auto [seiPeak, seiLight] = firstPicturesHdrSei(out);
        EXPECT_NEAR(seiPeak, c.gradedPeak, 0.01);
        EXPECT_EQ(seiLight, c.gradedPeak != 0 ? 3000u : 0u);
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
        EXPECT_GE(rgbPsnr(out, 0, 20, "320:240:0:0", c.first, 0, "320:240"), 35);
        EXPECT_GE(rgbPsnr(out, 25, 20, "320:240:0:0", c.second, 0, "320:240"), 35);
    }
}

// Luma at the centres of the levels clips' five patches (26, 203, 300, 400 and
// 1000 cd/m²), in a decoded picture (full range: SDR white is 255).
std::vector<int> patchLevels(const media_probe::Picture& picture) {
    std::vector<int> levels;
    for (int x : {32, 96, 160, 224, 288})
        levels.push_back(static_cast<int>(std::lround(picture.meanLuma(x - 8, 112, x + 8, 128))));
    return levels;
}

// Where HDR clips join SDR ones the output is SDR BT.709 and the HDR clips are tone-mapped:
// mid grey lands at 26/203 of SDR white's light, diffuse white just below it, highlights
// compressed one above another into it rather than clipped; the SDR clip is drawn as before.
// Shown untone-mapped, PQ's patches would read 97, 148, 157, 164 and 192; clipped at white,
// the last four all 255.
TEST(ReencodeExport, ToneMapsHdrClipsJoinedWithSdrOnes) {
    const fs::path sdr = fixture("gop2_9s.mp4");
    struct Case {
        const char* name;
        std::vector<ExportPiece> pieces;
        MovieFileType type;
        int hdrPicture;
        int sdrFirst;
    };
    const Case cases[] = {
        {"PQ then SDR",
         {{fixture("hdr_levels_pq.mp4"), 0, 1}, {sdr, 0, 1}},
         MovieFileType::MPEG4,
         10,
         30},
        {"SDR then HLG",
         {{sdr, 0, 1}, {fixture("hdr_levels_hlg.mp4"), 0, 1}},
         MovieFileType::QuickTimeMovie,
         40,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At the SDR clip's rate, so that its pictures compare one to one.
        const fs::path out = exportPlainly(compositionOfPieces(c.pieces), {320, 240},
                                           CMTime::make(1, 30), "reencode_tone_mapped", c.type);
        const media_probe::File probed = media_probe::probe(out);
        const media_probe::Stream& video = probed.streams[probed.streamOf(AVMEDIA_TYPE_VIDEO)];
        EXPECT_EQ(video.codec, "h264");
        EXPECT_EQ(video.pixelFormat, "yuv420p");
        EXPECT_EQ(video.colorPrimaries, "bt709");
        EXPECT_EQ(video.colorTransfer, "bt709");
        EXPECT_EQ(video.colorSpace, "smpte170m");
        EXPECT_TRUE(video.masteringDisplay.empty());

        const media_probe::Decoded decoded = media_probe::decodeVideo(out, {c.hdrPicture});
        ASSERT_EQ(decoded.pictures.size(), 1u);
        const std::vector<int> levels = patchLevels(decoded.pictures[0]);
        SCOPED_TRACE(::testing::PrintToString(levels));
        EXPECT_NEAR(levels[0], 108, 4);
        EXPECT_GE(levels[1], 222);
        EXPECT_LE(levels[1], 240);
        EXPECT_GT(levels[2], levels[1] + 6);
        EXPECT_GT(levels[3], levels[2] + 2);
        EXPECT_GT(levels[4], levels[3] + 2);
        EXPECT_GE(levels[4], 252);
        EXPECT_GE(rgbPsnr(out, c.sdrFirst, 20, "320:240:0:0", sdr, 0, "320:240"), 35);
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
    }
}

} // namespace
