// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/passthrough_export.h"

#include "platform/base/cancellation.h"

#include "support/audio_probe.h"
#include "support/export_composition.h"
#include "support/fixtures.h"
#include "support/media_probe.h"
#include "support/picture_similarity.h"
#include "support/process.h"
#include "support/sample_entry_boxes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using media_probe::Packet;

fs::path runPassthrough(const std::string& test, const std::vector<ExportPiece>& pieces,
                        MovieFileType type = MovieFileType::MPEG4, const char* name = "out.mp4") {
    const fs::path out = scratchDirectory(test) / name;
    const CreatedFile file(out);
    ExportProgress progress;
    exportPassthrough({compositionOfPieces(pieces), std::nullopt, file, type}, progress, {});
    EXPECT_EQ(progress.fraction(), 1.0f);
    return out;
}

std::vector<Packet> videoPackets(const media_probe::File& file) {
    return file.packetsOf(file.streamOf(AVMEDIA_TYPE_VIDEO));
}
std::vector<Packet> audioPackets(const media_probe::File& file) {
    return file.packetsOf(file.streamOf(AVMEDIA_TYPE_AUDIO));
}

// The video packets each piece's source shows within it, one piece after another.
std::vector<Packet> videoShownWithin(const std::vector<ExportPiece>& pieces) {
    std::vector<Packet> shown;
    for (const ExportPiece& piece : pieces)
        for (const Packet& packet : media_probe::packetsShownWithin(piece.file, AVMEDIA_TYPE_VIDEO,
                                                                    piece.start, piece.end))
            shown.push_back(packet);
    return shown;
}

// The audio packet that starts nearest to `seconds`.
const Packet* audioNear(const std::vector<Packet>& audio, double seconds) {
    const Packet* nearest = nullptr;
    for (const Packet& packet : audio)
        if (!nearest ||
            std::fabs(packet.ptsSeconds() - seconds) < std::fabs(nearest->ptsSeconds() - seconds))
            nearest = &packet;
    return nearest;
}

// The first audio packet that starts after `seconds`.
const Packet* audioAfter(const std::vector<Packet>& audio, double seconds) {
    for (const Packet& packet : audio)
        if (packet.ptsSeconds() > seconds)
            return &packet;
    return nullptr;
}

// The boxes the muxer rebuilds from the codec parameters rather than copying them whole.
void expectSameConfigurationBoxes(const fs::path& source, const fs::path& copy) {
    const std::vector<sample_entry_boxes::Track> from = sample_entry_boxes::read(source);
    const std::vector<sample_entry_boxes::Track> to = sample_entry_boxes::read(copy);
    for (const char* handler : {"vide", "soun"}) {
        if (std::none_of(from.begin(), from.end(),
                         [&](const sample_entry_boxes::Track& t) { return t.handler == handler; }))
            continue;
        const auto& original = sample_entry_boxes::first(from, handler).boxes;
        const auto& copied = sample_entry_boxes::first(to, handler).boxes;
        for (const char* type : {"avcC", "hvcC", "vpcC", "av1C", "dOps", "dfLa"}) {
            const auto own = original.find(type);
            if (own == original.end())
                continue;
            const auto written = copied.find(type);
            ASSERT_NE(written, copied.end()) << type;
            EXPECT_EQ(written->second, own->second) << type;
        }
    }
}

TEST(PassthroughExport, CopiesTheShownPacketsOfEachRangeUnchangedAndEndToEnd) {
    const fs::path source = fixture("gop2_9s.mp4");
    // 2 s, 3 s and 4 s out of order: segments at 0, 2 and 5 s, 9 s in all.
    const std::vector<ExportPiece> pieces = {{source, 0, 2}, {source, 6, 9}, {source, 2, 6}};
    const media_probe::File out = media_probe::probe(runPassthrough("passthrough_joins", pieces));

    const std::vector<Packet> expected = videoShownWithin(pieces);
    const std::vector<Packet> video = videoPackets(out);
    ASSERT_EQ(video.size(), expected.size());
    for (size_t i = 0; i < video.size(); ++i) {
        EXPECT_EQ(video[i].hash, expected[i].hash) << "packet " << i;
        EXPECT_EQ(video[i].key, expected[i].key) << "packet " << i;
    }

    // Output starts at zero; B-frames keep the first decode times below it.
    EXPECT_EQ(video.front().pts, 0);
    EXPECT_TRUE(video.front().key);
    EXPECT_LT(video.front().dts, 0);
    for (size_t i = 1; i < video.size(); ++i)
        EXPECT_GT(video[i].dts, video[i - 1].dts) << "packet " << i;
    std::vector<double> keys;
    double end = 0;
    for (const Packet& packet : video) {
        if (packet.key)
            keys.push_back(packet.ptsSeconds());
        end = std::max(end, packet.endSeconds());
    }
    EXPECT_EQ(keys, (std::vector<double>{0, 2, 4, 5, 7}));
    EXPECT_NEAR(end, 9.0, 1e-9);

    // Each segment's audio starts within half a packet of its video; nothing drifts.
    const std::vector<Packet> audio = audioPackets(out);
    ASSERT_FALSE(audio.empty());
    const double half = audio.front().duration * av_q2d(audio.front().timeBase) / 2;
    for (double start : {0.0, 2.0, 5.0}) {
        const Packet* first = audioNear(audio, start);
        ASSERT_NE(first, nullptr);
        EXPECT_LE(std::fabs(first->ptsSeconds() - start), half + 1e-9) << start;
    }
    for (size_t i = 1; i < audio.size(); ++i)
        EXPECT_EQ(audio[i].pts, audio[i - 1].pts + audio[i - 1].duration) << "audio " << i;
    EXPECT_NEAR(audio.back().endSeconds(), 9.0, 3 * half);
}

// Pictures of a lossless master, each larger than the writer's buffer, go to the file
// straight from their packets while the audio's small ones are gathered around them: every
// byte must still land where the index says.
TEST(PassthroughExport, SamplesLargerThanTheWritersBufferLandWhole) {
    const fs::path source = fixture("large_samples.mp4");
    const std::vector<ExportPiece> pieces = {{source, 0, 0.8}, {source, 0.4, 0.8}};
    const std::vector<Packet> expected = videoShownWithin(pieces);
    std::multiset<uint64_t> sourceAudio;
    for (const Packet& packet : audioPackets(media_probe::probe(source)))
        sourceAudio.insert(packet.hash);
    for (const auto& [type, name] : {std::pair{MovieFileType::MPEG4, "out.mp4"},
                                     std::pair{MovieFileType::QuickTimeMovie, "out.mov"}}) {
        SCOPED_TRACE(name);
        const media_probe::File out =
            media_probe::probe(runPassthrough("passthrough_large", pieces, type, name));
        const std::vector<Packet> video = videoPackets(out);
        ASSERT_EQ(video.size(), expected.size());
        for (size_t i = 0; i < video.size(); ++i) {
            EXPECT_GT(video[i].size, size_t{256 * 1024}) << "packet " << i;
            EXPECT_EQ(video[i].hash, expected[i].hash) << "packet " << i;
        }
        const std::vector<Packet> audio = audioPackets(out);
        ASSERT_FALSE(audio.empty());
        for (size_t i = 0; i < audio.size(); ++i)
            EXPECT_TRUE(sourceAudio.contains(audio[i].hash)) << "audio " << i;
    }
}

TEST(PassthroughExport, DecodesCleanlyFromTheStartKeyframe) {
    const fs::path source = fixture("gop2_9s.mp4");
    const fs::path out = runPassthrough("passthrough_decodes", {{source, 2, 4}, {source, 6, 8}});
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
    const media_probe::Decoded decoded = media_probe::decodeVideo(out, {0, 60});
    EXPECT_EQ(decoded.errors, 0);
    EXPECT_EQ(decoded.frames, 120);
    const media_probe::Decoded original = media_probe::decodeVideo(source, {60, 180});
    ASSERT_EQ(decoded.pictures.size(), 2u);
    ASSERT_EQ(original.pictures.size(), 2u);
    // Not black, but the very picture of the source's keyframe at 2 s (and 6 s).
    EXPECT_EQ(decoded.pictures[0].luma, original.pictures[0].luma);
    EXPECT_EQ(decoded.pictures[1].luma, original.pictures[1].luma);
}

TEST(PassthroughExport, AClipWithoutAudioLeavesItsAudioSegmentEmpty) {
    const fs::path withAudio = fixture("gop2_9s.mp4");
    const fs::path silent = fixture("no_audio.mp4");
    const media_probe::File out = media_probe::probe(
        runPassthrough("passthrough_gap", {{withAudio, 0, 2}, {silent, 0, 2}, {withAudio, 4, 6}}));
    const std::vector<Packet> audio = audioPackets(out);
    ASSERT_FALSE(audio.empty());
    const double frame = audio.front().duration * av_q2d(audio.front().timeBase);
    const double half = frame / 2;
    // Silence but for the one packet that the third range's first frame needs before it.
    for (const Packet& packet : audio)
        EXPECT_FALSE(packet.ptsSeconds() > 2.0 + half && packet.ptsSeconds() < 4.0 - frame - half)
            << packet.ptsSeconds();
    const Packet* resumed = audioAfter(audio, 4.0 - half);
    ASSERT_NE(resumed, nullptr);
    EXPECT_LE(std::fabs(resumed->ptsSeconds() - 4.0), half + 1e-9);
    EXPECT_NEAR(audio.back().endSeconds(), 6.0, 3 * half);
}

TEST(PassthroughExport, AudioThatStartsLateKeepsItsOffset) {
    const fs::path source = fixture("export_late_audio.mp4");
    const media_probe::File original = media_probe::probe(source);
    const double lead = audioPackets(original).front().ptsSeconds();
    ASSERT_GT(lead, 0.4);
    const media_probe::File out =
        media_probe::probe(runPassthrough("passthrough_late", {{source, 0, 2}, {source, 0, 2}}));
    const std::vector<Packet> audio = audioPackets(out);
    ASSERT_FALSE(audio.empty());
    const double half = audio.front().duration * av_q2d(audio.front().timeBase) / 2;
    EXPECT_NEAR(audio.front().ptsSeconds(), lead, half);
    const Packet* second = audioNear(audio, 2.0 + lead);
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->ptsSeconds(), 2.0 + lead, half + 1e-9);
}

TEST(PassthroughExport, KeepsTheFirstClipsDisplayMatrix) {
    const fs::path source = fixture("rotated_cw.mp4");
    const media_probe::File out =
        media_probe::probe(runPassthrough("passthrough_rotated", {{source, 0, 4}}));
    const media_probe::File original = media_probe::probe(source);
    const auto& matrix = out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)].displayMatrix;
    ASSERT_TRUE(matrix.has_value());
    EXPECT_EQ(*matrix, *original.streams[original.streamOf(AVMEDIA_TYPE_VIDEO)].displayMatrix);
    EXPECT_EQ((*matrix)[1], 65536);
    EXPECT_EQ((*matrix)[3], -65536);
}

TEST(PassthroughExport, WritesHevcAsHvc1ThatFfmpegDecodes) {
    const fs::path source = fixture("hevc.mov");
    const fs::path out = runPassthrough("passthrough_hevc", {{source, 2, 4}, {source, 0, 2}});
    const media_probe::File probed = media_probe::probe(out);
    const media_probe::Stream& video = probed.streams[probed.streamOf(AVMEDIA_TYPE_VIDEO)];
    EXPECT_EQ(video.codec, "hevc");
    EXPECT_EQ(video.tag, "hvc1");
    expectSameConfigurationBoxes(source, out);
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
}

TEST(PassthroughExport, WritesTheContainerAskedFor) {
    const fs::path source = fixture("export_timecode.mov");
    const media_probe::File movie = media_probe::probe(runPassthrough(
        "passthrough_mov", {{source, 0, 2}}, MovieFileType::QuickTimeMovie, "out.mov"));
    EXPECT_EQ(movie.majorBrand, "qt  ");
    ASSERT_EQ(movie.streams.size(), 3u);
    EXPECT_EQ(movie.streams[0].type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(movie.streams[1].type, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(movie.streams[2].tag, "tmcd");
    const media_probe::File mpeg4 =
        media_probe::probe(runPassthrough("passthrough_mp4", {{source, 0, 2}}));
    EXPECT_EQ(mpeg4.majorBrand, "isom");
    EXPECT_EQ(mpeg4.streams.size(), 3u);
}

// A timecode track is kept, one sample long, counting from the picture the copy starts with:
// the first range's, whatever a join adds; drop-frame counting skips the numbers it drops at
// a minute. A source without one gives none.
TEST(PassthroughExport, KeepsTheTimecodeOfTheFirstPictureCopied) {
    const fs::path pal = fixture("timecode_25.mov");
    const fs::path drop = fixture("timecode_drop.mp4");
    struct Case {
        const char* name;
        std::vector<ExportPiece> pieces;
        MovieFileType type;
        const char* output;
        const char* timecode; // null: no timecode track
    };
    const Case cases[] = {
        {"whole", {{pal, 0, 4}}, MovieFileType::QuickTimeMovie, "out.mov", "01:00:00:00"},
        {"from 2 s", {{pal, 2, 4}}, MovieFileType::QuickTimeMovie, "out.mov", "01:00:02:00"},
        {"from 2 s into MPEG-4", {{pal, 2, 3}}, MovieFileType::MPEG4, "out.mp4", "01:00:02:00"},
        {"a join",
         {{pal, 3, 4}, {pal, 0, 2}},
         MovieFileType::QuickTimeMovie,
         "out.mov",
         "01:00:03:00"},
        {"drop-frame", {{drop, 2.002, 4}}, MovieFileType::MPEG4, "out.mp4", "00:01:02;00"},
        {"none", {{fixture("gop2_9s.mp4"), 2, 4}}, MovieFileType::MPEG4, "out.mp4", nullptr},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const media_probe::File out = media_probe::probe(runPassthrough(
            "passthrough_timecode_" + std::to_string(run++), c.pieces, c.type, c.output));
        std::vector<const media_probe::Stream*> timecodes;
        for (const media_probe::Stream& stream : out.streams)
            if (stream.tag == "tmcd")
                timecodes.push_back(&stream);
        if (c.timecode == nullptr) {
            EXPECT_TRUE(timecodes.empty());
            continue;
        }
        ASSERT_EQ(timecodes.size(), 1u);
        EXPECT_EQ(timecodes[0]->metadata.at("timecode"), c.timecode);
        EXPECT_EQ(out.packetsOf(timecodes[0]->index).size(), 1u);
        const media_probe::Stream& video = out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)];
        EXPECT_EQ(video.metadata.at("timecode"), c.timecode);
    }
}

// Chapters that overlap a range are kept, cut to it and moved with it, so the first starts
// where the range does; a join lists each clip's in turn, and a clip without any adds none
// (a first clip without any is in the first chapter: a chapter track starts at the start).
// Both containers get them (an MPEG-4 file as a chapter track and 'chpl').
TEST(PassthroughExport, KeepsTheChaptersWithinEachRange) {
    const fs::path marked = fixture("chapters_subtitles.mp4");
    using media_probe::Chapter;
    struct Case {
        const char* name;
        std::vector<ExportPiece> pieces;
        MovieFileType type;
        const char* output;
        std::vector<Chapter> chapters;
    };
    const Case cases[] = {
        {"whole",
         {{marked, 0, 4}},
         MovieFileType::MPEG4,
         "out.mp4",
         {{0, 1.5, "Opening"}, {1.5, 2.5, "Middle"}, {2.5, 4, "Close"}}},
        {"from 2 s",
         {{marked, 2, 4}},
         MovieFileType::MPEG4,
         "out.mp4",
         {{0, 0.5, "Middle"}, {0.5, 2, "Close"}}},
        {"a middle into QuickTime",
         {{marked, 1, 3}},
         MovieFileType::QuickTimeMovie,
         "out.mov",
         {{0, 0.5, "Opening"}, {0.5, 1.5, "Middle"}, {1.5, 2, "Close"}}},
        {"a join",
         {{marked, 3, 4}, {marked, 1, 2}},
         MovieFileType::MPEG4,
         "out.mp4",
         {{0, 1, "Close"}, {1, 1.5, "Opening"}, {1.5, 2, "Middle"}}},
        {"a join with a clip without chapters",
         {{fixture("gop2_9s.mp4"), 0, 2}, {marked, 0, 1}},
         MovieFileType::MPEG4,
         "out.mp4",
         {{0, 3, "Opening"}}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const media_probe::File out = media_probe::probe(runPassthrough(
            "passthrough_chapters_" + std::to_string(run++), c.pieces, c.type, c.output));
        ASSERT_EQ(out.chapters.size(), c.chapters.size());
        for (size_t i = 0; i < c.chapters.size(); ++i) {
            SCOPED_TRACE(c.chapters[i].title);
            EXPECT_EQ(out.chapters[i].title, c.chapters[i].title);
            EXPECT_NEAR(out.chapters[i].start, c.chapters[i].start, 0.001);
            EXPECT_NEAR(out.chapters[i].end, c.chapters[i].end, 0.001);
        }
    }
}

// Formats whose copy the container's defaults would get wrong: sample descriptions that
// leave the picture size or the pixel format to the bitstream, configuration boxes the
// muxer writes anew (VP9, AV1, Opus), and ProRes flavours that share one codec id and
// differ only in their tag.
TEST(PassthroughExport, CopiesEachFormatWithItsOwnTagAndParameters) {
    struct Case {
        const char* source;
        MovieFileType type;
        const char* output;
    };
    for (const Case& c : {Case{"mpeg4_visual.mp4", MovieFileType::MPEG4, "out.mp4"},
                          Case{"mpeg4_visual.mp4", MovieFileType::QuickTimeMovie, "out.mov"},
                          Case{"prores_proxy.mov", MovieFileType::QuickTimeMovie, "out.mov"},
                          Case{"prores_4444.mov", MovieFileType::QuickTimeMovie, "out.mov"},
                          Case{"vp9.mp4", MovieFileType::MPEG4, "out.mp4"},
                          Case{"av1.mp4", MovieFileType::MPEG4, "out.mp4"},
                          Case{"flac.mp4", MovieFileType::MPEG4, "out.mp4"}}) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.output);
        const fs::path source = fixture(c.source);
        const media_probe::File original = media_probe::probe(source);
        const media_probe::Stream& from = original.streams[original.streamOf(AVMEDIA_TYPE_VIDEO)];
        const std::vector<Packet> expected = videoPackets(original);
        double start = expected.front().ptsSeconds();
        double end = 0;
        for (const Packet& packet : expected) {
            start = std::min(start, packet.ptsSeconds());
            end = std::max(end, packet.endSeconds());
        }
        const fs::path out =
            runPassthrough("passthrough_formats", {{source, start, end}}, c.type, c.output);
        const media_probe::File copied = media_probe::probe(out);
        const media_probe::Stream& to = copied.streams[copied.streamOf(AVMEDIA_TYPE_VIDEO)];
        EXPECT_EQ(to.tag, from.tag);
        EXPECT_EQ(to.pixelFormat, from.pixelFormat);
        EXPECT_EQ(to.width, from.width);
        const std::vector<Packet> video = videoPackets(copied);
        ASSERT_EQ(video.size(), expected.size());
        for (size_t i = 0; i < video.size(); ++i)
            EXPECT_EQ(video[i].hash, expected[i].hash) << "packet " << i;
        expectSameConfigurationBoxes(source, out);
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
    }
}

// What a movie says about itself other than its tracks: names of the source's own file
// type, and the muxer's name for the program that wrote it.
std::map<std::string, std::string> describingMetadata(const media_probe::File& file) {
    std::map<std::string, std::string> kept = file.metadata;
    for (const char* own : {"major_brand", "minor_version", "compatible_brands", "encoder"})
        kept.erase(own);
    return kept;
}

// A phone's QuickTime metadata keys and the classic user-data strings, into either
// container; a join is described as its first clip, whatever the second says.
TEST(PassthroughExport, KeepsTheFirstClipsMovieMetadata) {
    struct Case {
        std::vector<ExportPiece> pieces;
        MovieFileType type;
        const char* output;
    };
    const fs::path keyed = fixture("movie_metadata.mov");
    const fs::path strings = fixture("udta_metadata.mp4");
    for (const Case& c :
         {Case{{{keyed, 0, 2}}, MovieFileType::QuickTimeMovie, "out.mov"},
          Case{{{keyed, 1, 2}}, MovieFileType::MPEG4, "out.mp4"},
          Case{{{strings, 0, 1}}, MovieFileType::MPEG4, "out.mp4"},
          Case{{{strings, 0, 1}}, MovieFileType::QuickTimeMovie, "out.mov"},
          Case{{{keyed, 1, 2}, {strings, 0, 1}}, MovieFileType::QuickTimeMovie, "out.mov"},
          Case{{{strings, 1, 2}, {keyed, 0, 1}}, MovieFileType::MPEG4, "out.mp4"}}) {
        const fs::path& first = c.pieces.front().file;
        SCOPED_TRACE(first.filename().string() + " first of " + std::to_string(c.pieces.size()) +
                     " to " + c.output);
        const std::map<std::string, std::string> expected =
            describingMetadata(media_probe::probe(first));
        ASSERT_TRUE(expected.count("title") && expected.count("creation_time") &&
                    expected.count("location"));
        const std::map<std::string, std::string> kept = describingMetadata(
            media_probe::probe(runPassthrough("passthrough_metadata", c.pieces, c.type, c.output)));
        EXPECT_EQ(kept, expected);
    }
}

// Mastering display and light level boxes, as a grading tool writes them, added to a PQ clip.
fs::path masteredFixture() {
    const fs::path out = scratchDirectory("passthrough_mastered_source") / "mastered.mov";
    // Display primaries (G, B, R) and white point in 0.00002 units, luminance in 0.0001 cd/m2:
    // a P3 display of 1000 cd/m2; content light level 1000 and frame average 400 cd/m2.
    const std::vector<uint8_t> boxes = {
        0,    0,    0,    32,   'm',  'd',  'c',  'v',  0x33, 0xC2, 0x86, 0xC4, 0x1D, 0x4C, 0x0B,
        0xB8, 0x84, 0xD0, 0x3E, 0x80, 0x3D, 0x13, 0x40, 0x42, 0x00, 0x98, 0x96, 0x80, 0x00, 0x00,
        0x00, 0x32, 0,    0,    0,    12,   'c',  'l',  'l',  'i',  0x03, 0xE8, 0x01, 0x90};
    sample_entry_boxes::addToFirstEntry(fixture("hdr_pq.mov"), out, "vide", boxes);
    return out;
}

// What a track says of its pictures besides the samples: a pixel aspect carried only by the
// container (HDV 4:3, NTSC 32:27), colour, field order, HDR mastering data, and a sample
// description tag that names a flavour of the codec (DNxHR 'AVdh', DV 'dvcp').
TEST(PassthroughExport, KeepsEachVideoTracksPictureDescription) {
    struct Case {
        fs::path source;
        double end;
        MovieFileType type;
        const char* output;
    };
    const fs::path mastered = masteredFixture();
    for (const Case& c :
         {Case{fixture("hdv_pasp.mov"), 1, MovieFileType::QuickTimeMovie, "out.mov"},
          Case{fixture("hdv_pasp.mov"), 1, MovieFileType::MPEG4, "out.mp4"},
          Case{fixture("ntsc_interlaced.mov"), 0.5, MovieFileType::QuickTimeMovie, "out.mov"},
          Case{fixture("ntsc_interlaced.mov"), 0.5, MovieFileType::MPEG4, "out.mp4"},
          Case{fixture("dnxhr.mov"), 0.6, MovieFileType::QuickTimeMovie, "out.mov"},
          Case{fixture("dv_dvcp.mov"), 0.12, MovieFileType::QuickTimeMovie, "out.mov"},
          Case{mastered, 1, MovieFileType::QuickTimeMovie, "out.mov"},
          Case{mastered, 1, MovieFileType::MPEG4, "out.mp4"}}) {
        SCOPED_TRACE(c.source.filename().string() + " to " + c.output);
        const media_probe::File original = media_probe::probe(c.source);
        const media_probe::Stream& from = original.streams[original.streamOf(AVMEDIA_TYPE_VIDEO)];
        const fs::path out =
            runPassthrough("passthrough_description", {{c.source, 0, c.end}}, c.type, c.output);
        const media_probe::File copied = media_probe::probe(out);
        const media_probe::Stream& to = copied.streams[copied.streamOf(AVMEDIA_TYPE_VIDEO)];
        EXPECT_EQ(av_cmp_q(to.sampleAspect, from.sampleAspect), 0)
            << to.sampleAspect.num << ":" << to.sampleAspect.den;
        EXPECT_EQ(to.colorPrimaries, from.colorPrimaries);
        EXPECT_EQ(to.colorTransfer, from.colorTransfer);
        EXPECT_EQ(to.colorSpace, from.colorSpace);
        EXPECT_EQ(to.masteringDisplay, from.masteringDisplay);
        EXPECT_EQ(to.contentLightLevel, from.contentLightLevel);
        // Field order and the flavour tags are QuickTime's; HEVC is always written 'hvc1'.
        if (c.type == MovieFileType::QuickTimeMovie) {
            EXPECT_EQ(to.fieldOrder, from.fieldOrder);
            if (from.codec != "hevc") {
                EXPECT_EQ(to.tag, from.tag);
            }
        }
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
    }
    // The fixtures carry what they are for.
    const media_probe::File hdv = media_probe::probe(fixture("hdv_pasp.mov"));
    EXPECT_EQ(av_cmp_q(hdv.streams[hdv.streamOf(AVMEDIA_TYPE_VIDEO)].sampleAspect, {4, 3}), 0);
    const media_probe::File hdr = media_probe::probe(mastered);
    EXPECT_FALSE(hdr.streams[hdr.streamOf(AVMEDIA_TYPE_VIDEO)].masteringDisplay.empty());
    EXPECT_FALSE(hdr.streams[hdr.streamOf(AVMEDIA_TYPE_VIDEO)].contentLightLevel.empty());
}

// An AAC frame decodes right only after the one before it, so every range keeps its first
// frame: the first range copies the packet before it and hides it as the source hid its
// priming; at a seam that packet takes the place of the previous range's last one. A click
// on every half second shows where each range's audio lands and whether its start decodes.
// Exports the pieces and listens for the clicks of their source: each in its range sounds
// where the composition puts it, exactly in the first range and within half a packet
// (`packet` seconds) after a seam, and the output decodes without an error.
void expectClicksInStep(const std::string& name, const std::vector<ExportPiece>& pieces,
                        double packet) {
    const std::vector<double> clicks =
        audio_probe::onsets(audio_probe::decodeAudio(pieces.front().file));
    ASSERT_GE(clicks.size(), 6u);
    const fs::path out = runPassthrough("passthrough_clicks_" + name, pieces);
    std::vector<std::pair<double, double>> expected;
    double at = 0;
    for (const ExportPiece& piece : pieces) {
        for (double click : clicks)
            if (click >= piece.start - 1e-3 && click < piece.end - 1e-3)
                expected.emplace_back(at + click - piece.start, at == 0 ? 1e-3 : packet / 2 + 1e-3);
        at += piece.end - piece.start;
    }
    // The last packet may run a little past the video's end, and after a seam half a
    // packet earlier; what it holds there is not part of the range.
    const audio_probe::Sound sound = audio_probe::decodeAudio(out);
    EXPECT_NEAR(sound.start, 0, 1e-3);
    std::vector<double> heard = audio_probe::onsets(sound);
    heard.erase(std::remove_if(heard.begin(), heard.end(),
                               [&](double onset) { return onset > at - packet / 2 - 1e-3; }),
                heard.end());
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i)
        EXPECT_NEAR(heard[i], expected[i].first, expected[i].second) << "click " << i;
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
}

TEST(PassthroughExport, EveryRangeKeepsItsFirstAudioFrameInStepWithItsVideo) {
    const fs::path clicks = fixture("clicks.mp4");
    // Without an edit list the video starts two frames late (its B-frames' delay); the
    // keyframes and the clicks are on the half seconds after that.
    const fs::path noEditList = fixture("aac_no_editlist.mp4");
    const double late = 1024.0 / 15360;
    const fs::path opus = fixture("opus.mp4");
    const double aac = 1024.0 / 48000;
    struct Case {
        const char* name;
        std::vector<ExportPiece> pieces;
        double packet; // seconds
    };
    const std::vector<Case> cases = {
        {"start", {{clicks, 0, 3}}, aac},
        {"middle", {{clicks, 1.5, 4.5}}, aac},
        {"join", {{clicks, 0, 3}, {clicks, 0, 3}}, aac},
        {"join_middle", {{clicks, 1.5, 4.5}, {clicks, 3, 6}}, aac},
        {"no_edit_list_join", {{noEditList, late, late + 1}, {noEditList, late, late + 1}}, aac},
        {"no_edit_list_join_middle",
         {{noEditList, late + 0.5, late + 1.5}, {noEditList, late + 1, late + 2}},
         aac},
        {"opus_middle", {{opus, 0.5, 2}}, 0.02},
        {"opus_join", {{opus, 0.5, 1.5}, {opus, 0.5, 1.5}}, 0.02},
        {"opus_join_start", {{opus, 0, 1}, {opus, 1.5, 2.5}}, 0.02}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectClicksInStep(c.name, c.pieces, c.packet);
    }
}

// Follows each source audio packet of a join into the output by its bytes: every packet
// that starts inside a range is there once, in order, within half a packet of its place on
// the timeline, but for those in the last 30 ms of a range that another follows, where the
// next range's preroll may take their place; the packet before a range's first one (what
// it decodes right after) comes just before it. Decode times rise throughout.
// Seconds of audio the packet holds: its duration, or the time to the next one where the
// file states none.
double length(const std::vector<Packet>& packets, size_t i) {
    if (i >= packets.size())
        return 0;
    const Packet& packet = packets[i];
    if (packet.duration > 0 || i + 1 == packets.size())
        return packet.duration * av_q2d(packet.timeBase);
    return packets[i + 1].ptsSeconds() - packet.ptsSeconds();
}

void expectAudioPacketsInStep(const fs::path& out, const std::vector<ExportPiece>& pieces) {
    const std::vector<Packet> written = audioPackets(media_probe::probe(out));
    ASSERT_FALSE(written.empty());
    for (size_t i = 1; i < written.size(); ++i)
        ASSERT_GT(written[i].dts, written[i - 1].dts) << "audio packet " << i;
    const double allowance = 0.030;
    double at = 0;
    size_t previous = 0; // index in `written` of the last packet found
    for (size_t k = 0; k < pieces.size(); ++k) {
        const ExportPiece& piece = pieces[k];
        SCOPED_TRACE("range " + std::to_string(k));
        const std::vector<Packet> source = audioPackets(media_probe::probe(piece.file));
        const double end = at + piece.end - piece.start;
        const bool followed = k + 1 < pieces.size();
        bool first = true;
        for (size_t i = 0; i < source.size(); ++i) {
            const Packet& packet = source[i];
            if (packet.ptsSeconds() < piece.start - 1e-9 || packet.ptsSeconds() >= piece.end - 1e-9)
                continue;
            const double place = at + packet.ptsSeconds() - piece.start;
            // A short last packet still holds a whole frame.
            const double half = std::max(length(source, i), length(source, i - 1)) / 2;
            const auto copy = std::find_if(written.begin(), written.end(), [&](const Packet& p) {
                return p.hash == packet.hash && std::fabs(p.ptsSeconds() - place) < 0.1;
            });
            if (copy == written.end()) {
                EXPECT_TRUE(followed && place >= end - allowance - 1e-9)
                    << "the packet at " << packet.ptsSeconds() << " s is missing";
                continue;
            }
            EXPECT_NEAR(copy->ptsSeconds(), place, half + 1e-9)
                << "the packet at " << packet.ptsSeconds() << " s";
            const size_t index = static_cast<size_t>(copy - written.begin());
            if (first && i > 0) {
                EXPECT_GT(index, 0u);
                if (index > 0) {
                    EXPECT_EQ(written[index - 1].hash, source[i - 1].hash)
                        << "the range's first packet lacks the one before it";
                }
            }
            if (!first || k > 0) {
                EXPECT_GT(index, previous) << "the packet at " << packet.ptsSeconds() << " s";
            }
            previous = index;
            first = false;
        }
        EXPECT_FALSE(first) << "no audio packet of the range was copied";
        at = end;
    }
}

// Audio whose first packet states the lead-in before the video as its duration (no edit
// list hides the priming; a fragmented file states no durations at all), and Opus, which
// wants 80 ms before the packet it decodes: each range of a join still has all its packets
// in step, and each seam gives the preroll no more than the allowance.
TEST(PassthroughExport, EveryAudioPacketOfEachRangeStaysInStepAcrossSeams) {
    const fs::path noEditList = fixture("aac_no_editlist.mp4");
    const fs::path fragmented = fixture("fragmented.mp4");
    const fs::path opus = fixture("opus.mp4");
    const double late = 1024.0 / 15360; // the first picture of the files without edit lists
    struct Case {
        const char* name;
        std::vector<ExportPiece> pieces;
    };
    const std::vector<Case> cases = {
        {"no_edit_list_from_start", {{noEditList, late, late + 1}, {noEditList, late, late + 1}}},
        {"no_edit_list_middle",
         {{noEditList, late + 1.5, late + 2.5}, {noEditList, late + 0.5, late + 1}}},
        {"fragmented_from_start", {{fragmented, late, late + 2}, {fragmented, late, late + 2}}},
        {"fragmented_to_end", {{fragmented, late + 2, late + 4}, {fragmented, late + 8, late + 9}}},
        {"opus_middle", {{opus, 0.5, 1.5}, {opus, 0.5, 1.5}}},
        {"opus_three", {{opus, 2, 3}, {opus, 0, 1}, {opus, 1, 2}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = runPassthrough(std::string("passthrough_seams_") + c.name, c.pieces);
        expectAudioPacketsInStep(out, c.pieces);
    }
}

// A fragmented file's fragments each start at a video keyframe, with audio that began a
// little before it in the fragment before: the packet that covers the range's start is
// copied, at its place.
TEST(PassthroughExport, AFragmentedRangeStartsWithTheAudioPacketThatCoversIt) {
    const fs::path source = fixture("fragmented.mp4");
    const media_probe::File original = media_probe::probe(source);
    const std::vector<Packet> sourceAudio = audioPackets(original);
    const double start = 2 + 1.0 / 15; // the keyframe (B-frames delay the first picture)
    const Packet* covering = nullptr;
    for (const Packet& packet : sourceAudio)
        if (packet.ptsSeconds() <= start && packet.endSeconds() > start)
            covering = &packet;
    ASSERT_NE(covering, nullptr);
    const media_probe::File out =
        media_probe::probe(runPassthrough("passthrough_fragmented", {{source, start, start + 4}}));
    const std::vector<Packet> audio = audioPackets(out);
    const auto copied = std::find_if(audio.begin(), audio.end(),
                                     [&](const Packet& p) { return p.hash == covering->hash; });
    ASSERT_NE(copied, audio.end());
    EXPECT_NEAR(copied->ptsSeconds(), covering->ptsSeconds() - start, 1e-3);
}

// The pictures a file shows before `end` seconds: decoded, in presentation order, each shown
// for at least a millisecond.
std::vector<media_probe::Picture> shownPictures(const fs::path& file, double end) {
    std::vector<media_probe::Picture> pictures = media_probe::decodeVideo(file).pictures;
    std::sort(pictures.begin(), pictures.end(),
              [](const auto& a, const auto& b) { return a.time < b.time; });
    std::vector<media_probe::Picture> shown;
    for (size_t i = 0; i < pictures.size(); ++i)
        if ((i + 1 < pictures.size() ? pictures[i + 1].time : end) - pictures[i].time >= 1e-3)
            shown.push_back(std::move(pictures[i]));
    return shown;
}

// What libavcodec reports while decoding the file's video: its errors, and the gaps in
// frame numbers it fills in by guessing (logged at debug level only). A stream that a
// player can start on and follow to its end gives neither.
std::string decoderComplaints(const fs::path& file) {
    static std::mutex mutex;
    static std::string complaints;
    struct Capture {
        int level = av_log_get_level();
        Capture() {
            complaints.clear();
            av_log_set_level(AV_LOG_DEBUG);
            av_log_set_callback([](void* context, int level, const char* format, va_list args) {
                char line[1024];
                int prefix = 1;
                av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
                const std::lock_guard lock(mutex);
                if (level <= AV_LOG_ERROR || std::strstr(line, "Frame num gap"))
                    complaints += line;
            });
        }
        ~Capture() {
            av_log_set_callback(av_log_default_callback);
            av_log_set_level(level);
        }
    };
    {
        const Capture capture;
        media_probe::decodeVideo(file);
    }
    const std::lock_guard lock(mutex);
    return complaints;
}

// A file's decoded pictures in presentation order.
std::vector<media_probe::Picture> picturesInOrder(const fs::path& file) {
    std::vector<media_probe::Picture> pictures = media_probe::decodeVideo(file).pictures;
    std::sort(pictures.begin(), pictures.end(),
              [](const auto& a, const auto& b) { return a.time < b.time; });
    return pictures;
}

// Open GOPs: the pictures stored after a range's end keyframe but shown within the range are
// decoded from that keyframe, which is not the range's. No reader may show it: in H.264
// those pictures are re-encoded as a run of their own, in other codecs the range ends
// before them. A range that starts at an open GOP's keyframe decodes without a word from
// the decoder, as does a join of two, which does not mix their picture order.
TEST(PassthroughExport, OpenGopRangesShowNoPictureFromOutside) {
    struct Case {
        const char* name;
        double start, end;
        bool reencodesEnd; // else the range loses its last pictures, at most the B-frames
    };
    // The CAVLC file's leading pictures include a reference picture, its slices come three
    // to a picture and its list modifications name pictures twice, and one the I picture
    // that the same picture unmarks.
    constexpr int maxBFrames = 4;
    for (const Case& each :
         {Case{"h264_open_gop.mp4", 1.5, 4.5, true}, Case{"h264_open_gop_cavlc.mp4", 2, 4, true},
          Case{"hevc_open_gop.mp4", 1.5, 4.5, false}, Case{"mpeg4_visual.mp4", 1, 2, false}}) {
        SCOPED_TRACE(each.name);
        const fs::path source = fixture(each.name);
        ASSERT_EQ(decoderComplaints(source), "");
        const double length = each.end - each.start;
        std::vector<media_probe::Picture> range;
        std::set<std::vector<uint8_t>> outside;
        for (media_probe::Picture& picture : picturesInOrder(source)) {
            if (picture.time >= each.start - 1e-3 && picture.time < each.end - 1e-3)
                range.push_back(std::move(picture));
            else
                outside.insert(std::move(picture.luma));
        }
        ASSERT_EQ(range.size(), static_cast<size_t>(std::lround(length * 30)));
        const fs::path single =
            runPassthrough("passthrough_open_gop", {{source, each.start, each.end}},
                           MovieFileType::MPEG4, "single.mp4");
        EXPECT_EQ(decoderComplaints(single), "");
        const fs::path out =
            runPassthrough("passthrough_open_gop",
                           {{source, each.start, each.end}, {source, each.start, each.end}});
        EXPECT_EQ(decoderComplaints(out), "");
        EXPECT_EQ(media_probe::decodeVideo(out).errors, 0);

        // Each picture shown is the range's at its own offset: the one stored there, or
        // near enough to it where it was re-encoded (only among the range's last).
        const std::vector<media_probe::Picture> shown = picturesInOrder(out);
        std::vector<size_t> perRange(2, 0);
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE("picture " + std::to_string(i) + " at " + std::to_string(shown[i].time));
            EXPECT_EQ(outside.count(shown[i].luma), 0u) << "a picture from outside the range";
            const size_t copy = std::min<size_t>(1, static_cast<size_t>(shown[i].time / length));
            const double sourceTime = shown[i].time - copy * length + each.start;
            const auto at = std::find_if(range.begin(), range.end(), [&](const auto& picture) {
                return std::fabs(picture.time - sourceTime) < 1e-3;
            });
            ASSERT_NE(at, range.end());
            ++perRange[copy];
            if (shown[i].luma == at->luma)
                continue;
            EXPECT_TRUE(each.reencodesEnd);
            EXPECT_GE(at - range.begin(), static_cast<ptrdiff_t>(range.size()) - maxBFrames);
            EXPECT_GE(lumaSsim(shown[i], *at), 0.99);
        }
        for (size_t count : perRange) {
            if (each.reencodesEnd) {
                EXPECT_EQ(count, range.size());
            } else {
                EXPECT_GE(count + maxBFrames, range.size());
            }
            EXPECT_LE(count, range.size());
        }

        const std::vector<Packet> video = videoPackets(media_probe::probe(out));
        for (size_t i = 1; i < video.size(); ++i)
            EXPECT_GT(video[i].dts, video[i - 1].dts) << "packet " << i;
        // A reader that makes a constant frame rate of it (a plain re-encode) counts each
        // range's pictures once; and a copy into another container keeps every timestamp.
        const ProcessResult constant =
            runProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", out.string(), "-an", "-fps_mode",
                        "cfr", "-r", "30", "-f", "framemd5", "-"});
        EXPECT_EQ(constant.err, "");
        size_t frames = 0; // the lines that are not comments
        for (size_t at = 0; at < constant.out.size(); at = constant.out.find('\n', at) + 1) {
            frames += constant.out[at] != '#';
            if (constant.out.find('\n', at) == std::string::npos)
                break;
        }
        if (each.reencodesEnd) {
            EXPECT_EQ(frames, 2 * range.size());
        }
        for (const char* container : {"mp4", "matroska"}) {
            const ProcessResult remux =
                runProcess({"ffmpeg", "-nostdin", "-v", "warning", "-i", out.string(), "-c", "copy",
                            "-f", container, "-y", "/dev/null"});
            EXPECT_EQ(remux.err, "") << container;
        }

        // The audio of the second range still starts with its video.
        const std::vector<Packet> audio = audioPackets(media_probe::probe(out));
        const Packet* second = audioNear(audio, length);
        ASSERT_NE(second, nullptr);
        EXPECT_NEAR(second->ptsSeconds(), length, second->duration * av_q2d(second->timeBase));
    }
}

// The output's video is exactly the given source packets, in that order, each at its time
// in the output; its decode times rise and it decodes cleanly.
struct PlacedPacket {
    Packet source;
    double time; // seconds, in the output
};
void expectVideoCopied(const fs::path& out, const std::vector<PlacedPacket>& expected) {
    const std::vector<Packet> video = videoPackets(media_probe::probe(out));
    ASSERT_EQ(video.size(), expected.size());
    for (size_t i = 0; i < video.size(); ++i) {
        EXPECT_EQ(video[i].hash, expected[i].source.hash) << "packet " << i;
        EXPECT_NEAR(video[i].ptsSeconds(), expected[i].time, 1e-6) << "packet " << i;
        if (i > 0) {
            EXPECT_GT(video[i].dts, video[i - 1].dts) << "packet " << i;
        }
    }
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
}

// What a copy of the pieces holds when each piece is shown whole: the packets the source
// shows within it, one piece after the other.
std::vector<PlacedPacket> shownPacketsOf(const std::vector<ExportPiece>& pieces) {
    std::vector<PlacedPacket> placed;
    double at = 0;
    for (const ExportPiece& piece : pieces) {
        for (const Packet& packet : media_probe::packetsShownWithin(piece.file, AVMEDIA_TYPE_VIDEO,
                                                                    piece.start, piece.end))
            placed.push_back({packet, at + packet.ptsSeconds() - piece.start});
        at += piece.end - piece.start;
    }
    return placed;
}

// Video that starts half a second after its audio, with B-frames: the demuxer shifts its
// timestamps by the empty edit and the reorder delay, and a seek to the very start of the
// file must not land at its end.
TEST(PassthroughExport, VideoThatStartsAfterItsAudioIsCopiedWhole) {
    const fs::path source = fixture("video_after_audio_bframes.mp4");
    struct Case {
        const char* name;
        std::vector<ExportPiece> pieces;
    };
    const std::vector<Case> cases = {{"whole", {{source, 0.5, 3}}},
                                     {"from_the_start", {{source, 0.5, 1.5}}},
                                     {"to_the_end", {{source, 1.5, 3}}},
                                     {"self_join", {{source, 0.5, 2.5}, {source, 0.5, 2.5}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PlacedPacket> expected = shownPacketsOf(c.pieces);
        ASSERT_FALSE(expected.empty());
        const fs::path out =
            runPassthrough(std::string("passthrough_late_video_") + c.name, c.pieces);
        expectVideoCopied(out, expected);
        // The audio covers the same time as the video.
        const media_probe::File copied = media_probe::probe(out);
        const std::vector<Packet> audio = audioPackets(copied);
        ASSERT_FALSE(audio.empty());
        const double half = audio.front().duration * av_q2d(audio.front().timeBase) / 2;
        EXPECT_NEAR(copied.streams[copied.streamOf(AVMEDIA_TYPE_VIDEO)].duration,
                    copied.streams[copied.streamOf(AVMEDIA_TYPE_AUDIO)].duration, 3 * half);
    }
}

// The source shows 0–1 s of its stored media, then 1.5–3 s: the second edit starts inside a
// GOP, so the source stores pictures it decodes but never shows, and the pictures it shows
// before the next keyframe are decoded from them. Nothing hidden is copied; the range goes
// on at the next keyframe shown, and the picture before it stays on screen until then.
TEST(PassthroughExport, CopiesOnlyWhatTheSourcesEditListShows) {
    const fs::path source = fixture("two_edits.mp4");
    const media_probe::File original = media_probe::probe(source);
    const std::vector<Packet> stored = videoPackets(original);
    ASSERT_TRUE(
        std::any_of(stored.begin(), stored.end(), [](const Packet& p) { return p.discard; }));
    std::vector<double> keys;
    for (const Packet& packet : stored)
        if (packet.key && !packet.discard)
            keys.push_back(packet.ptsSeconds());
    ASSERT_EQ(keys.size(), 2u); // at 0 and in the second edit, after its lead-in
    const double firstEditEnd = 1.0, end = 2.5;
    ASSERT_GT(keys[1], firstEditEnd);

    const fs::path whole = runPassthrough("passthrough_two_edits", {{source, 0, end}});
    std::vector<PlacedPacket> expected = shownPacketsOf({{source, 0, firstEditEnd}});
    for (const PlacedPacket& later : shownPacketsOf({{source, keys[1], end}}))
        expected.push_back({later.source, later.time + keys[1]});
    expectVideoCopied(whole, expected);
    EXPECT_NEAR(media_probe::probe(whole).streams[0].duration, end, 1e-3);

    // Each picture is the source's own picture at that time.
    std::vector<media_probe::Picture> shown = shownPictures(source, end);
    const media_probe::Decoded decoded = media_probe::decodeVideo(whole);
    EXPECT_EQ(decoded.errors, 0);
    ASSERT_EQ(decoded.pictures.size(), expected.size());
    for (const media_probe::Picture& picture : decoded.pictures) {
        const auto same = std::find_if(shown.begin(), shown.end(), [&](const auto& original) {
            return std::fabs(original.time - picture.time) < 1e-6;
        });
        ASSERT_NE(same, shown.end()) << picture.time;
        EXPECT_EQ(same->luma, picture.luma) << picture.time;
    }

    // A range from the keyframe inside the second edit is that edit's shown packets.
    const std::vector<ExportPiece> later = {{source, keys[1], end}, {source, 0, keys[1]}};
    std::vector<PlacedPacket> joined = shownPacketsOf({later[0]});
    for (const PlacedPacket& next : shownPacketsOf({{source, 0, firstEditEnd}}))
        joined.push_back({next.source, next.time + end - keys[1]});
    expectVideoCopied(runPassthrough("passthrough_two_edits_join", later), joined);
}

// The source's last picture stays on screen until its track ends: with B-frames the sample
// stored last is one shown before it, and the demuxer gives that sample one frame's time.
// The copy shows the picture as long, cut at the end of its range.
TEST(PassthroughExport, TheLastPictureOfARangeStaysUntilTheRangeEnds) {
    const fs::path source = fixture("still_end.mp4");
    struct Case {
        const char* name;
        std::vector<ExportPiece> pieces;
        double cut = 0; // the composition is cut to end here, when not 0
    };
    const std::vector<Case> cases = {{"whole", {{source, 0, 3}}},
                                     {"to_the_end", {{source, 1, 3}}},
                                     {"self_join", {{source, 1, 3}, {source, 1, 3}}},
                                     {"cut_inside", {{source, 0, 3}}, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double length = 0;
        for (const ExportPiece& piece : c.pieces)
            length += piece.end - piece.start;
        Composition composition = compositionOfPieces(c.pieces);
        if (c.cut > 0) {
            composition = composition.restrictedTo(CMTimeRange::fromStartEnd(
                CMTime::zero(), CMTime::make(std::llround(c.cut * 600), 600)));
            length = c.cut;
        }
        const fs::path out =
            scratchDirectory(std::string("passthrough_still_") + c.name) / "out.mp4";
        {
            const CreatedFile file(out);
            ExportProgress progress;
            exportPassthrough({composition, std::nullopt, file, MovieFileType::MPEG4}, progress,
                              {});
        }
        const media_probe::File copied = media_probe::probe(out);
        EXPECT_NEAR(copied.streams[copied.streamOf(AVMEDIA_TYPE_VIDEO)].duration, length, 1e-3);
        EXPECT_NEAR(copied.streams[copied.streamOf(AVMEDIA_TYPE_AUDIO)].duration, length, 0.03);
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
    }
}

// A range that ends between keyframes (a timeline cut to a time inside a GOP): the
// pictures shown after the end are left out, and with them the B-frames decoded after
// them, which may be predicted from them. Every picture the copy shows is the source's.
TEST(PassthroughExport, ARangeEndingInsideAGopShowsNoPictureDecodedFromOneLeftOut) {
    const fs::path source = fixture("gop2_9s.mp4");
    const double end = 3.5;
    const Composition composition =
        compositionOfPieces({{source, 2, 6}})
            .restrictedTo(CMTimeRange::fromStartEnd(
                CMTime::zero(), CMTime::make(std::llround((end - 2) * 600), 600)));
    const fs::path out = scratchDirectory("passthrough_end_inside_gop") / "out.mp4";
    {
        const CreatedFile file(out);
        ExportProgress progress;
        exportPassthrough({composition, std::nullopt, file, MovieFileType::MPEG4}, progress, {});
    }
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(out), "");
    const std::vector<media_probe::Picture> original = shownPictures(source, 9);
    const media_probe::Decoded decoded = media_probe::decodeVideo(out);
    EXPECT_EQ(decoded.errors, 0);
    // All but the last few (at most the B-frames between two references) are copied.
    EXPECT_GE(decoded.pictures.size(), 45u - 2);
    EXPECT_LE(decoded.pictures.size(), 45u);
    for (const media_probe::Picture& picture : decoded.pictures) {
        SCOPED_TRACE(picture.time);
        EXPECT_LT(picture.time, end - 2 - 1e-6);
        const auto same = std::find_if(original.begin(), original.end(), [&](const auto& shown) {
            return std::fabs(shown.time - (picture.time + 2)) < 1e-6;
        });
        ASSERT_NE(same, original.end());
        EXPECT_EQ(same->luma, picture.luma);
    }
}

TEST(PassthroughExport, FailsWhenASourceEndsBeforeItsRange) {
    // The header promises 9 s; the samples stop after about 5.
    const fs::path source = fixture("truncated.mp4");
    const fs::path out = scratchDirectory("passthrough_truncated") / "out.mp4";
    Composition composition;
    try {
        composition = compositionOfPieces({{source, 0, 9}});
    } catch (const MediaError&) {
        GTEST_SKIP() << "the truncated source cannot even be opened";
    }
    const CreatedFile file(out);
    ExportProgress progress;
    EXPECT_THROW(
        exportPassthrough({composition, std::nullopt, file, MovieFileType::MPEG4}, progress, {}),
        MediaError);
}

TEST(PassthroughExport, StopsWhenCancelled) {
    const fs::path source = fixture("gop2_9s.mp4");
    const fs::path out = scratchDirectory("passthrough_cancelled") / "out.mp4";
    const CreatedFile file(out);
    ExportProgress progress;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(exportPassthrough({compositionOfPieces({{source, 0, 9}}), std::nullopt, file,
                                    MovieFileType::MPEG4},
                                   progress, stop.get_token()),
                 CancellationError);
}

} // namespace

// A segment to re-encode (an end of an exact cut) is made before anything is written: the
// progress moves through it picture by picture, and a stop asked for meanwhile ends it at
// the next picture.
TEST(PassthroughExport, AReencodedSegmentMovesTheProgressAndStopsWhenAsked) {
    // 9 s with its only keyframe at the start: all but the first and last frames, one run.
    const fs::path source = fixture(
        "gop2_9s.mp4", FixtureVariant{"one-keyframe", {{"PLONTRIM_FIXTURE_KEYINT", "300"}}});
    Composition composition = compositionOfPieces({{source, 1.0 / 30, 269.0 / 30}});
    std::vector<CompositionSegment> segments = composition.videoTrack()->segments();
    segments.front().samples = SegmentSamples::Reencoded;
    composition.videoTrack()->replaceSegments(segments);
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping ? "stopped" : "to the end");
        const fs::path out =
            scratchDirectory(stopping ? "passthrough_run_stopped" : "passthrough_run") / "out.mp4";
        const CreatedFile file(out);
        ExportProgress progress;
        std::stop_source stop;
        std::atomic<bool> done = false;
        std::exception_ptr failure;
        std::thread exporting([&] {
            try {
                exportPassthrough({composition, std::nullopt, file, MovieFileType::MPEG4}, progress,
                                  stop.get_token());
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
        });
        // What the progress says while the file is still empty, read every millisecond.
        std::vector<float> beforeWriting;
        float atStop = -1;
        while (!done) {
            const float fraction = progress.fraction();
            if (fs::file_size(out) == 0 && fraction > 0) {
                beforeWriting.push_back(fraction);
                if (stopping && atStop < 0 && fraction > 0.1f) {
                    stop.request_stop();
                    atStop = progress.fraction();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        exporting.join();
        EXPECT_TRUE(std::is_sorted(beforeWriting.begin(), beforeWriting.end()));
        beforeWriting.erase(std::unique(beforeWriting.begin(), beforeWriting.end()),
                            beforeWriting.end());
        if (!stopping) {
            EXPECT_FALSE(failure);
            EXPECT_GE(beforeWriting.size(), 3u) << "the progress stood still through the run";
            EXPECT_EQ(progress.fraction(), 1.0f);
            continue;
        }
        ASSERT_GE(atStop, 0.0f) << "the run ended before a stop was asked for";
        EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
        // A picture is 1/268 of the run: a few at most after the stop.
        EXPECT_LT(progress.fraction() - atStop, 0.02f) << "the run went on after the stop";
    }
}
