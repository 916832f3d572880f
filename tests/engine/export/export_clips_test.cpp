// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/tool_error.h"
#include "engine/trim_engine.h"
#include "platform/base/cancellation.h"

#include "support/audio_probe.h"
#include "support/export_composition.h"
#include "support/fixtures.h"
#include "support/media_probe.h"
#include "support/picture_similarity.h"
#include "support/sample_entry_boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// Runs each test with its own temporary directory, so staged files can be counted.
class ExportClips : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_folder = scratchDirectory("export_clips_" + name);
        m_temporary = m_folder / "tmp";
        fs::create_directories(m_temporary);
        setenv("TMPDIR", m_temporary.c_str(), 1);
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    TrimClip clip(const std::string& name, double start = -1, double end = -1) {
        return clipOf(fixture(name), start, end);
    }
    TrimClip clipOf(const fs::path& file, double start = -1, double end = -1) {
        TrimClip clip = TrimEngine::inspect(file);
        for (const CMTime& keyframe : clip.keyframes) {
            if (keyframe.seconds() == start)
                clip.start = keyframe;
            if (keyframe.seconds() == end)
                clip.end = keyframe;
        }
        return clip;
    }

    fs::path m_folder;
    fs::path m_temporary;
};

struct Reports {
    std::mutex mutex;
    std::vector<std::pair<std::optional<double>, std::string>> seen;
    ProgressCallback callback() {
        return [this](std::optional<double> fraction, const std::string& text) {
            std::lock_guard lock(mutex);
            seen.emplace_back(fraction, text);
        };
    }
};

TEST_F(ExportClips, PassthroughLaysTheRangesEndToEndWithTheFirstClipsTransform) {
    const fs::path destination = m_folder / "Joined.mp4";
    Reports reports;
    const fs::path written = TrimEngine::exportClips(
        {clip("rotated_cw.mp4", 0, 2), clip("rotated_cw.mp4", 6, 9), clip("rotated_cw.mp4", 2, 6)},
        destination, false, reports.callback());
    EXPECT_EQ(written, destination);
    EXPECT_EQ(stagedFilesIn(m_temporary), 0);

    const media_probe::File out = media_probe::probe(written);
    const auto video = out.packetsOf(out.streamOf(AVMEDIA_TYPE_VIDEO));
    std::vector<double> keys;
    for (const auto& packet : video)
        if (packet.key)
            keys.push_back(packet.ptsSeconds());
    EXPECT_EQ(keys, (std::vector<double>{0, 2, 4, 5, 7}));
    EXPECT_NEAR(video.back().endSeconds(), 9.0, 0.04);
    ASSERT_TRUE(out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)].displayMatrix.has_value());
    EXPECT_EQ((*out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)].displayMatrix)[1], 65536);

    std::lock_guard lock(reports.mutex);
    ASSERT_FALSE(reports.seen.empty());
    EXPECT_EQ(reports.seen.front().first, 0.0);
    for (const auto& [fraction, text] : reports.seen) {
        EXPECT_TRUE(fraction.has_value());
        EXPECT_EQ(text, "Copying original media…");
    }
}

// A clip with a second sound track (another language, a second microphone) keeps it, with
// each track's language and name, cut to the same range; a join keeps it only when every
// clip has one of the same format, as one clip's part would be missing from it otherwise.
TEST_F(ExportClips, KeepsTheAudioTracksEveryClipHas) {
    const FixtureVariant twin{"twin", {{"PLONTRIM_FIXTURE_PATTERN", "smptebars"}}};
    const FixtureVariant single{"single", {{"PLONTRIM_FIXTURE_AUDIO_TRACKS", "1"}}};
    const auto variantClip = [&](const FixtureVariant& variant, double start, double end) {
        return clipOf(fixture("audio_languages.mov", variant), start, end);
    };
    struct Case {
        const char* name;
        std::vector<TrimClip> clips;
        const char* destination;
        size_t tracks;
    };
    const Case cases[] = {
        {"one clip", {clip("audio_languages.mov", 1, 3)}, "one.mp4", 2},
        {"one clip into QuickTime", {clip("audio_languages.mov", 0, 2)}, "one.mov", 2},
        {"a join of two with both",
         {clip("audio_languages.mov", 0, 2), variantClip(twin, 1, 3)},
         "both.mov",
         2},
        {"a join with a clip without the second",
         {clip("audio_languages.mov", 0, 2), variantClip(single, 1, 3)},
         "without.mp4",
         1},
        {"a join whose first clip lacks it",
         {variantClip(single, 0, 1), clip("audio_languages.mov", 1, 3)},
         "first_without.mp4",
         1},
    };
    const media_probe::File source = media_probe::probe(fixture("audio_languages.mov"));
    std::vector<int> sourceAudio;
    for (const media_probe::Stream& stream : source.streams)
        if (stream.type == AVMEDIA_TYPE_AUDIO)
            sourceAudio.push_back(stream.index);
    ASSERT_EQ(sourceAudio.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double length = 0;
        for (const TrimClip& piece : c.clips)
            length += (piece.end - piece.start).seconds();
        const fs::path written =
            TrimEngine::exportClips(c.clips, m_folder / c.destination, false, {});
        const media_probe::File out = media_probe::probe(written);
        std::vector<const media_probe::Stream*> audio;
        for (const media_probe::Stream& stream : out.streams)
            if (stream.type == AVMEDIA_TYPE_AUDIO)
                audio.push_back(&stream);
        ASSERT_EQ(audio.size(), c.tracks);
        for (size_t j = 0; j < audio.size(); ++j) {
            SCOPED_TRACE("audio track " + std::to_string(j));
            const media_probe::Stream& from = source.streams[sourceAudio[j]];
            EXPECT_EQ(audio[j]->channels, from.channels);
            EXPECT_EQ(audio[j]->metadata.at("language"), from.metadata.at("language"));
            EXPECT_EQ(audio[j]->metadata.at("handler_name"), from.metadata.at("handler_name"));
            const std::vector<media_probe::Packet> packets = out.packetsOf(audio[j]->index);
            ASSERT_FALSE(packets.empty());
            EXPECT_NEAR(packets.back().endSeconds(), length, 0.05);
            // A single clip's track is a run of its source track's packets.
            if (c.clips.size() == 1) {
                const std::vector<media_probe::Packet> own = source.packetsOf(from.index);
                const auto first = std::find_if(own.begin(), own.end(), [&](const auto& p) {
                    return p.hash == packets.front().hash;
                });
                ASSERT_NE(first, own.end());
                ASSERT_LE(packets.size(), static_cast<size_t>(own.end() - first));
                for (size_t i = 0; i < packets.size(); ++i)
                    EXPECT_EQ(packets[i].hash, first[static_cast<std::ptrdiff_t>(i)].hash) << i;
            }
        }
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(written), "");
    }
}

// Files whose stated track length runs a little past their last sample, exported whole:
// audio that starts late, times that start at 1 s, a fragmented file, and a variable frame
// rate in timescale 600. Every video packet is copied, and the audio is the source's run of
// packets over the range, each as far from the video's start as in the source.
// A copy keeps subtitles and a camera's timed metadata cut to its ranges: samples across a
// range's start or end are cut to it, the time between cues is an empty cue, and a join lays
// each clip's after the one before (a metadata sample before a gap is stored, as a movie
// stores any, as lasting until the next). Subtitles come from the first clip, whatever a later
// one lacks; a data track only when every clip has one, and never in a QuickTime movie,
// which FFmpeg cannot write GoPro metadata into.
TEST_F(ExportClips, KeepsSubtitlesAndDataTracksCutToTheRanges) {
    // [start, end) seconds and the stored size: 2 for an empty cue, 2 more than its text.
    struct Sample {
        double start;
        double end;
        size_t size;
    };
    using Samples = std::optional<std::vector<Sample>>;
    const fs::path marked = fixture("chapters_subtitles.mp4");
    const fs::path twin =
        fixture("chapters_subtitles.mp4", {"twin", {{"PLONTRIM_FIXTURE_MARKS", "none"}}});
    // The subtitle track made a GoPro metadata track: its samples are as they were.
    const fs::path metadata = m_folder / "gpmd.mp4";
    sample_entry_boxes::retagFirstTrack(marked, metadata, "sbtl", "meta", "gpmd");
    const Sample first{0, 0.2, 11}, across{0.6, 1.4, 20};
    struct Case {
        const char* name;
        std::vector<TrimClip> clips;
        const char* destination;
        Samples subtitles;
        Samples data;
    };
    const Case cases[] = {
        {"from 2 s",
         {clipOf(marked, 2, 4)},
         "late.mp4",
         std::vector<Sample>{{0, 0.4, 20}, {0.4, 1, 2}, {1, 1.5, 10}},
         std::nullopt},
        {"a middle into QuickTime",
         {clipOf(marked, 1, 3)},
         "middle.mov",
         std::vector<Sample>{first, {0.2, 0.6, 2}, across, {1.4, 2, 2}},
         std::nullopt},
        {"a join",
         {clipOf(marked, 3, 4), clipOf(marked, 1, 2)},
         "join.mp4",
         std::vector<Sample>{{0, 0.5, 10}, {0.5, 1, 2}, {1, 1.2, 11}, {1.2, 1.6, 2}, {1.6, 2, 20}},
         std::nullopt},
        {"a join whose second clip has none",
         {clipOf(marked, 1, 2), clipOf(twin, 0, 1)},
         "first_only.mp4",
         std::vector<Sample>{first, {0.2, 0.6, 2}, {0.6, 1, 20}},
         std::nullopt},
        {"metadata from 2 s",
         {clipOf(metadata, 2, 4)},
         "metadata.mp4",
         std::nullopt,
         std::vector<Sample>{{0, 0.4, 20}, {0.4, 1, 2}, {1, 1.5, 10}}},
        {"metadata joined",
         {clipOf(metadata, 3, 4), clipOf(metadata, 2, 3)},
         "metadata_join.mp4",
         std::nullopt,
         std::vector<Sample>{{0, 1, 10}, {1, 1.4, 20}, {1.4, 2, 2}}},
        {"metadata into QuickTime",
         {clipOf(metadata, 2, 4)},
         "metadata.mov",
         std::nullopt,
         std::nullopt},
        {"metadata joined with a clip without",
         {clipOf(metadata, 2, 4), clipOf(twin, 0, 1)},
         "metadata_without.mp4",
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const media_probe::File out = media_probe::probe(
            TrimEngine::exportClips(c.clips, m_folder / c.destination, false, {}));
        for (const auto& [type, tag, expected] :
             {std::tuple{AVMEDIA_TYPE_SUBTITLE, "tx3g", &c.subtitles},
              std::tuple{AVMEDIA_TYPE_DATA, "gpmd", &c.data}}) {
            SCOPED_TRACE(tag);
            const media_probe::Stream* kept = nullptr;
            for (const media_probe::Stream& stream : out.streams)
                if (stream.type == type && stream.tag == tag)
                    kept = &stream;
            ASSERT_EQ(kept != nullptr, expected->has_value());
            if (kept == nullptr)
                continue;
            std::vector<media_probe::Packet> samples;
            for (const media_probe::Packet& packet : out.packetsOf(kept->index))
                if (!packet.discard && packet.duration > 0)
                    samples.push_back(packet);
            ASSERT_EQ(samples.size(), (*expected)->size());
            for (size_t i = 0; i < samples.size(); ++i) {
                SCOPED_TRACE("sample " + std::to_string(i));
                EXPECT_NEAR(samples[i].ptsSeconds(), (**expected)[i].start, 0.001);
                EXPECT_NEAR(samples[i].endSeconds(), (**expected)[i].end, 0.001);
                EXPECT_EQ(samples[i].size, (**expected)[i].size);
            }
        }
    }
}

// A range of a file with sound that has none of it keeps the audio track, silent, in the
// sound's own format: the writer would leave a track without samples out, and the copy
// would then differ in its sound from the rest of its source. Joined with a range that has
// sound, the copy's silence and the sound follow one another.
TEST_F(ExportClips, ARangeWithoutSoundKeepsASilentAudioTrack) {
    const fs::path source = fixture("short_audio.mp4");
    const media_probe::File original = media_probe::probe(source);
    const media_probe::Stream& sound = original.streams[original.streamOf(AVMEDIA_TYPE_AUDIO)];
    for (const char* name : {"silent.mp4", "silent.mov"}) {
        SCOPED_TRACE(name);
        const fs::path silent =
            TrimEngine::exportClips({clip("short_audio.mp4", 4, 6)}, m_folder / name, false, {});
        const media_probe::File out = media_probe::probe(silent);
        ASSERT_NE(out.streamOf(AVMEDIA_TYPE_AUDIO), -1);
        const media_probe::Stream& kept = out.streams[out.streamOf(AVMEDIA_TYPE_AUDIO)];
        EXPECT_EQ(kept.codec, sound.codec);
        EXPECT_EQ(kept.sampleRate, sound.sampleRate);
        EXPECT_EQ(kept.channels, sound.channels);
        EXPECT_NEAR(kept.duration, 2.0, 0.03);
        const audio_probe::Sound heard = audio_probe::decodeAudio(silent);
        EXPECT_NEAR(heard.start, 0.0, 0.001);
        EXPECT_NEAR(heard.seconds(heard.samples.size()), 2.0, 0.03);
        EXPECT_EQ(*std::max_element(heard.samples.begin(), heard.samples.end(),
                                    [](float a, float b) { return std::fabs(a) < std::fabs(b); }),
                  0.0f);
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(silent), "");
        // It joins its source's sounding start as any clip of it does.
        const std::vector<TrimClip> join = {clipOf(silent), clip("short_audio.mp4", 0, 2)};
        EXPECT_TRUE(TrimEngine::incompatibilities(join).empty());
        const fs::path joined =
            TrimEngine::exportClips(join, m_folder / (std::string("joined_") + name), false, {});
        const audio_probe::Sound both = audio_probe::decodeAudio(joined);
        EXPECT_NEAR(both.seconds(both.samples.size()), 4.0, 0.03);
        // The source's tone is at an eighth of full scale.
        const std::vector<double> rises = audio_probe::onsets(both, 0.05f, 0.1);
        ASSERT_FALSE(rises.empty());
        EXPECT_NEAR(rises.front(), 2.0, 0.03);
    }
    // Sound that starts between two milliseconds of the join (its first range has none,
    // the next starts with the frame before it) is saved too, its start rounded down.
    const fs::path late =
        TrimEngine::exportClips({clip("short_audio.mp4", 4, 6), clip("short_audio.mp4", 0, 2)},
                                m_folder / "late.mp4", false, {});
    const std::vector<double> rises = audio_probe::onsets(audio_probe::decodeAudio(late), 0.05f);
    ASSERT_FALSE(rises.empty());
    EXPECT_NEAR(rises.front(), 2.0, 0.03);
}

TEST_F(ExportClips, AWholeClipExportsWhateverItsTracksStatedLengths) {
    for (const char* name : {"export_late_audio.mp4", "ts_offset.mp4", "fragmented.mp4",
                             "fragmented_late_video.mp4", "vfr600.mov"}) {
        SCOPED_TRACE(name);
        const TrimClip whole = clip(name);
        const fs::path written =
            TrimEngine::exportClips({whole}, m_folder / (std::string("whole-") + name), false, {});
        const media_probe::File source = media_probe::probe(fixture(name));
        const media_probe::File out = media_probe::probe(written);
        const auto sourceVideo = source.packetsOf(source.streamOf(AVMEDIA_TYPE_VIDEO));
        const auto video = out.packetsOf(out.streamOf(AVMEDIA_TYPE_VIDEO));
        ASSERT_EQ(video.size(), sourceVideo.size());
        for (size_t i = 0; i < video.size(); ++i)
            EXPECT_EQ(video[i].hash, sourceVideo[i].hash) << "video " << i;

        const double clipStart = whole.start.seconds();
        const double clipEnd = whole.end.seconds();
        const auto sourceAudio = source.packetsOf(source.streamOf(AVMEDIA_TYPE_AUDIO));
        const auto audio = out.packetsOf(out.streamOf(AVMEDIA_TYPE_AUDIO));
        ASSERT_FALSE(audio.empty());
        auto first = std::find_if(sourceAudio.begin(), sourceAudio.end(),
                                  [&](const auto& p) { return p.hash == audio.front().hash; });
        ASSERT_NE(first, sourceAudio.end());
        for (size_t i = 0; i < audio.size(); ++i) {
            const auto from = first + static_cast<std::ptrdiff_t>(i);
            ASSERT_NE(from, sourceAudio.end()) << "audio " << i;
            EXPECT_EQ(audio[i].hash, from->hash) << "audio " << i;
            // The packet before the range, which the range's first one decodes after, goes
            // a packet's length before it, whatever the source states as its duration (the
            // lead-in before the audio of a track without an edit list).
            if (from->ptsSeconds() < clipStart - 1e-9 && i + 2 < audio.size()) {
                EXPECT_NEAR(audio[i + 1].ptsSeconds() - audio[i].ptsSeconds(),
                            audio[i + 2].ptsSeconds() - audio[i + 1].ptsSeconds(), 1e-9)
                    << "audio " << i;
            } else {
                EXPECT_NEAR(audio[i].ptsSeconds(), from->ptsSeconds() - clipStart, 1e-3)
                    << "audio " << i;
            }
        }
        // Nothing of the range is left out at either end.
        EXPECT_LE(first->ptsSeconds(), std::max(clipStart, sourceAudio.front().ptsSeconds()));
        const auto last = first + static_cast<std::ptrdiff_t>(audio.size()) - 1;
        EXPECT_TRUE(last + 1 == sourceAudio.end() || (last + 1)->ptsSeconds() >= clipEnd);
    }
}

TEST_F(ExportClips, ContainerFollowsTheDestinationsExtension) {
    struct Case {
        const char* name;
        const char* brand;
    };
    const Case cases[] = {{"Clip.MOV", "qt  "}, {"clip.m4v", "isom"}, {"clip", "isom"}};
    for (const Case& c : cases) {
        const fs::path written =
            TrimEngine::exportClips({clip("gop2_9s.mp4", 0, 2)}, m_folder / c.name, false, {});
        EXPECT_EQ(written.filename(), c.name);
        EXPECT_EQ(media_probe::probe(written).majorBrand, c.brand) << c.name;
    }
}

TEST_F(ExportClips, ATakenNameGivesTheNumberedSibling) {
    const fs::path destination = m_folder / "Holiday Joined.mp4";
    std::ofstream(destination) << "keep";
    const fs::path written =
        TrimEngine::exportClips({clip("gop2_9s.mp4", 0, 2)}, destination, false, {});
    EXPECT_EQ(written, m_folder / "Holiday Joined 2.mp4");
    EXPECT_EQ(fs::file_size(destination), 4u);
    EXPECT_EQ(stagedFilesIn(m_temporary), 0);
}

TEST_F(ExportClips, FailsWithTheToolsMessagesAndLeavesNothing) {
    TrimClip audioOnly = clip("gop2_9s.mp4");
    audioOnly.url = fixture("audio_only.mp4");
    struct Case {
        const char* name;
        std::vector<TrimClip> clips;
        const char* destination;
        const char* message;
    };
    const Case cases[] = {
        {"no video",
         {clip("gop2_9s.mp4", 0, 2), audioOnly},
         "out.mp4",
         "A video source is unavailable."},
        {"codecs differ",
         {clip("gop2_9s.mp4", 0, 2), clip("hevc.mov", 0, 2)},
         "out.mp4",
         "PlonTrim can’t export this combination of clips."},
        {"container",
         {clip("export_pcm.mov")},
         "out.mp4",
         "This video can’t be exported to the selected container. Try MOV."},
        // QuickTime's muxer refuses these codecs, which only MPEG-4 files carry.
        {"Opus audio into QuickTime",
         {clip("opus.mp4", 0, 2)},
         "out.mov",
         "This video can’t be exported to the selected container. Try MP4."},
        {"FLAC audio into QuickTime",
         {clip("flac.mp4", 0, 2)},
         "out.mov",
         "This video can’t be exported to the selected container. Try MP4."},
        {"AV1 video into QuickTime",
         {clip("av1.mp4", 0, 2)},
         "out.mov",
         "This video can’t be exported to the selected container. Try MP4."},
    };
    for (const Case& c : cases) {
        try {
            TrimEngine::exportClips(c.clips, m_folder / c.destination, false, {});
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
        EXPECT_FALSE(fs::exists(m_folder / c.destination)) << c.name;
        EXPECT_EQ(stagedFilesIn(m_temporary), 0) << c.name;
    }
    // The same movie goes into its own container.
    EXPECT_NO_THROW(
        TrimEngine::exportClips({clip("export_pcm.mov")}, m_folder / "pcm.mov", false, {}));
    EXPECT_NO_THROW(
        TrimEngine::exportClips({clip("flac.mp4", 0, 2)}, m_folder / "flac.mp4", false, {}));
}

TEST_F(ExportClips, PlatformFailuresPassThroughUnwrapped) {
    // A source gone since inspection.
    const fs::path copy = m_folder / "gone.mp4";
    fs::copy_file(fixture("gop2_9s.mp4"), copy);
    TrimClip gone = TrimEngine::inspect(copy);
    fs::remove(copy);
    // Named once, by its name: any of the clips could have been the one.
    try {
        TrimEngine::exportClips({clip("gop2_9s.mp4", 0, 2), gone}, m_folder / "out.mp4", false, {});
        ADD_FAILURE() << "exported a source that is gone";
    } catch (const MediaError& error) {
        EXPECT_STREQ(error.what(),
                     "gone.mp4: The file isn’t there: it may have been moved, renamed or deleted.");
    }
    EXPECT_FALSE(fs::exists(m_folder / "out.mp4"));
    EXPECT_EQ(stagedFilesIn(m_temporary), 0);
}

// The muxer leaves out a sample with nothing in it, so the file holds one sample less than
// was handed to it: reading it back tells, and nothing is saved.
TEST_F(ExportClips, AFileThatDoesNotReadBackAsWrittenIsNotSaved) {
    const fs::path destination = m_folder / "out.mp4";
    try {
        TrimEngine::exportClips({clip("empty_audio_sample.mp4")}, destination, false, {});
        ADD_FAILURE() << "saved a file with a sample missing";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.message(), "The new video didn’t come out right, so it wasn’t saved.");
    }
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(stagedFilesIn(m_temporary), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1)
        << "only the temporary folder is left";
}

TEST_F(ExportClips, AMissingDestinationFolderIsNamedWithTheSystemsReason) {
    try {
        TrimEngine::exportClips({clip("gop2_9s.mp4", 0, 2)}, m_folder / "missing" / "out.mp4",
                                false, {});
        ADD_FAILURE() << "installed into a missing folder";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.message(),
                  "Can’t save in the folder “missing”: No such file or directory.");
    }
    EXPECT_EQ(stagedFilesIn(m_temporary), 0);
}

TEST_F(ExportClips, CancellingLeavesNothingAtTheDestination) {
    const fs::path destination = m_folder / "out.mp4";
    {
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(TrimEngine::exportClips({clip("gop2_9s.mp4")}, destination, false, {},
                                             stop.get_token()),
                     CancellationError);
    }
    {
        // Stopped at the first report of progress, while the session runs.
        std::stop_source stop;
        std::optional<double> stoppedAt;
        EXPECT_THROW(TrimEngine::exportClips(
                         {clip("gop2_9s.mp4")}, destination, true,
                         [&](std::optional<double> fraction, const std::string&) {
                             if (!stoppedAt && fraction.value_or(0) > 0) {
                                 stoppedAt = fraction;
                                 stop.request_stop();
                             }
                         },
                         stop.get_token()),
                     CancellationError);
        ASSERT_TRUE(stoppedAt.has_value());
        EXPECT_LT(*stoppedAt, 1.0);
    }
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(stagedFilesIn(m_temporary), 0);
}

TEST_F(ExportClips, ReencodingFitsEveryClipIntoTheFirstClipsUprightFrame) {
    const fs::path destination = m_folder / "Joined.mp4";
    Reports reports;
    const fs::path written = TrimEngine::exportClips(
        {clip("export_portrait_1080.mp4"), clip("export_landscape_720.mp4")}, destination, true,
        reports.callback());
    const media_probe::File out = media_probe::probe(written);
    const media_probe::Stream& video = out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)];
    EXPECT_EQ(video.width, 1080);
    EXPECT_EQ(video.height, 1920);
    EXPECT_FALSE(video.displayMatrix.has_value()); // the identity: orientation is in the pixels
    EXPECT_EQ(av_cmp_q(video.frameRate, AVRational{30, 1}), 0);
    // Audio in the channels of the first clip with audio (the second), silent before it.
    EXPECT_EQ(out.streams[out.streamOf(AVMEDIA_TYPE_AUDIO)].channels, 2);

    const media_probe::Decoded decoded = media_probe::decodeVideo(written, {15, 45});
    ASSERT_EQ(decoded.pictures.size(), 2u);
    EXPECT_GT(decoded.pictures[0].meanLuma(0, 0, 1080, 1920), 150);
    const media_probe::Picture& landscape = decoded.pictures[1];
    // 1280x720 scaled by 0.84375 is 1080x607.5, with 656.25 above and below.
    EXPECT_LT(landscape.meanLuma(0, 0, 1080, 652), 20);
    EXPECT_GT(landscape.meanLuma(0, 662, 1080, 1258), 150);
    EXPECT_LT(landscape.meanLuma(0, 1268, 1080, 1920), 20);

    std::lock_guard lock(reports.mutex);
    for (const auto& report : reports.seen)
        EXPECT_EQ(report.second, "Re-encoding video…");
}

// Clips whose pixels are not square (HDV 4:3, NTSC 32:27) are laid out by their shown
// shape: first, they give a square-pixel frame of that shape; later, they are fitted by it.
TEST_F(ExportClips, ReencodingDrawsEveryClipAtItsShownShape) {
    struct Case {
        std::vector<TrimClip> clips;
        const char* name;
        int width;
        int height;
    };
    const Case cases[] = {
        {{clip("hdv_pasp.mov", 0, 1)}, "hdv.mp4", 1920, 1080},
        {{clip("ntsc_interlaced.mov", 0, 0.5)}, "ntsc.mp4", 852, 480},
        {{clip("gop2_9s.mp4", 0, 2), clip("hdv_pasp.mov", 0, 1)}, "join.mp4", 320, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path written = TrimEngine::exportClips(c.clips, m_folder / c.name, true, {});
        const media_probe::File out = media_probe::probe(written);
        const media_probe::Stream& video = out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)];
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        EXPECT_TRUE(video.sampleAspect.num == 0 || av_cmp_q(video.sampleAspect, {1, 1}) == 0)
            << video.sampleAspect.num << ":" << video.sampleAspect.den;
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(written), "");
    }
    // The 16:9 clip after a 4:3 one is drawn 320x180, with bars of 30 rows above and below.
    const media_probe::Decoded decoded = media_probe::decodeVideo(m_folder / "join.mp4", {75});
    ASSERT_EQ(decoded.pictures.size(), 1u);
    const media_probe::Picture& second = decoded.pictures[0];
    EXPECT_LT(second.meanLuma(0, 0, 320, 26), 20);
    EXPECT_GT(second.meanLuma(0, 34, 320, 206), 40);
    EXPECT_LT(second.meanLuma(0, 214, 320, 240), 20);
}

// Every clip is converted into the output's colour, which the output names: an HD BT.709
// clip in an SD frame (BT.601 matrix) and an untagged SD clip in an HD frame (BT.709).
TEST_F(ExportClips, ReencodingConvertsEveryClipIntoTheOutputsColour) {
    const fs::path bars = fixture("hd_bt709_bars.mp4");
    const fs::path small = fixture("gop2_9s.mp4");
    struct Case {
        const char* name;
        std::vector<TrimClip> clips;
        const char* matrix;
        int first;
        std::string crop;
        fs::path source;
        std::string size;
    };
    const Case cases[] = {
        {"sd.mp4",
         {clip("gop2_9s.mp4", 0, 2), clip("hd_bt709_bars.mp4", 0, 1)},
         "smpte170m",
         60,
         "320:180:0:30",
         bars,
         "320:180"},
        {"hd.mp4",
         {clip("hd_bt709_bars.mp4", 0, 1), clip("gop2_9s.mp4", 0, 2)},
         "bt709",
         30,
         "960:720:160:0",
         small,
         "960:720"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path written = TrimEngine::exportClips(c.clips, m_folder / c.name, true, {});
        const media_probe::File out = media_probe::probe(written);
        const media_probe::Stream& video = out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)];
        EXPECT_EQ(video.colorSpace, c.matrix);
        EXPECT_EQ(video.colorPrimaries, "bt709");
        EXPECT_EQ(video.colorTransfer, "bt709");
        EXPECT_GE(rgbPsnr(written, c.first, 20, c.crop, c.source, 0, c.size), 35);
    }
}

// HDR kept as HEVC Main 10, or tone-mapped among SDR, comes through the writers of both
// containers and the read-back check of what they wrote, and leaves nothing staged.
TEST_F(ExportClips, ReencodingHdrPassesTheReadBackCheckInEitherContainer) {
    struct Case {
        const char* name;
        std::vector<TrimClip> clips;
        const char* codec;
        const char* transfer;
    };
    const Case cases[] = {
        {"pq.mov", {clip("hdr_levels_pq.mp4"), clip("hdr_pq.mov")}, "hevc", "smpte2084"},
        {"hlg.mp4",
         {clip("hdr_levels_hlg.mp4"), clip("hdr_levels_hlg.mp4")},
         "hevc",
         "arib-std-b67"},
        {"mixed.mov", {clip("hdr_levels_pq.mp4"), clip("gop2_9s.mp4", 0, 2)}, "h264", "bt709"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path written = TrimEngine::exportClips(c.clips, m_folder / c.name, true, {});
        EXPECT_EQ(written, m_folder / c.name);
        const media_probe::File out = media_probe::probe(written);
        const media_probe::Stream& video = out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)];
        EXPECT_EQ(video.codec, c.codec);
        EXPECT_EQ(video.colorTransfer, c.transfer);
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(written), "");
        EXPECT_TRUE(fs::is_empty(m_temporary));
    }
}

// How much each row differs from the mean of the rows above and below it, on average: the
// combs of two moments woven into one frame, where their fields disagree.
double combing(const media_probe::Picture& picture) {
    double sum = 0;
    for (int y = 1; y + 1 < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            sum += std::abs(2 * picture.at(x, y) - picture.at(x, y - 1) - picture.at(x, y + 1));
    return sum / (double(picture.width) * (picture.height - 2));
}

// An interlaced clip's fields show a moving bar at two places: the re-encode draws each
// picture from one field, so that the progressive output shows no combs.
TEST_F(ExportClips, ReencodingAnInterlacedClipShowsNoCombs) {
    const fs::path source = fixture("interlaced_motion.mov");
    const std::vector<int> wanted = {5, 10, 20};
    const media_probe::Decoded woven = media_probe::decodeVideo(source, wanted);
    ASSERT_EQ(woven.pictures.size(), wanted.size());
    for (const media_probe::Picture& picture : woven.pictures)
        ASSERT_GT(combing(picture), 8) << "the fixture's fields disagree";

    const fs::path written =
        TrimEngine::exportClips({clip("interlaced_motion.mov")}, m_folder / "fields.mp4", true, {});
    const media_probe::Decoded drawn = media_probe::decodeVideo(written, wanted);
    ASSERT_EQ(drawn.pictures.size(), wanted.size());
    for (const media_probe::Picture& picture : drawn.pictures)
        EXPECT_LT(combing(picture), 2) << "picture at " << picture.time;
    const media_probe::File out = media_probe::probe(written);
    EXPECT_EQ(out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)].fieldOrder, "progressive");
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(written), "");
}

TEST_F(ExportClips, ReencodingAnOddFirstClipLosesOneRow) {
    const fs::path written =
        TrimEngine::exportClips({clip("export_odd_769.mp4")}, m_folder / "odd.mp4", true, {});
    const media_probe::File out = media_probe::probe(written);
    const media_probe::Stream& video = out.streams[out.streamOf(AVMEDIA_TYPE_VIDEO)];
    EXPECT_EQ(video.width, 1366);
    EXPECT_EQ(video.height, 768);
    EXPECT_EQ(av_cmp_q(video.frameRate, AVRational{25, 1}), 0);
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(written), "");
}

} // namespace

// A track stored under two sample descriptions (two encodes joined, each with parameter sets
// of its own): the output has one description, so a copy would decode its later pictures
// with the wrong parameter sets.
TEST_F(ExportClips, ATrackThatSwitchesDescriptionsIsReencodedNeverCopiedGrey) {
    const fs::path source = m_folder / "two_descriptions.mp4";
    sample_entry_boxes::splitDescriptionAtParameterSets(fixture("two_profiles.mp4"), source);
    ASSERT_EQ(media_probe::ffmpegDecodeErrors(source), "");

    const TrimClip whole = clipOf(source);
    ASSERT_EQ(whole.videoFormats.size(), 2u);
    EXPECT_NE(whole.videoFormats[0], whole.videoFormats[1]);
    EXPECT_EQ(TrimEngine::incompatibilities({whole}),
              std::vector<std::string>{"Clip 1 uses changing settings."});
    EXPECT_EQ(TrimEngine::incompatibilities({clip("gop2_9s.mp4", 0, 2), whole}),
              std::vector<std::string>{"Clip 2 uses changing settings."});

    // Wholly within either description, or across both: refused, nothing left behind.
    for (const auto& [start, end] :
         {std::pair{0.0, 4.0}, std::pair{1.0, 3.0}, std::pair{2.0, 3.0}}) {
        const TrimClip range = clipOf(source, start, end);
        try {
            TrimEngine::exportClips({range}, m_folder / "copy.mp4", false, {});
            ADD_FAILURE() << start << "-" << end << ": copied";
        } catch (const MediaError& error) {
            EXPECT_STREQ(error.what(), "This video changes its encoding settings partway, so it "
                                       "can’t be copied. Export it with re-encoding.");
        }
        EXPECT_FALSE(fs::exists(m_folder / "copy.mp4"));
        EXPECT_EQ(stagedFilesIn(m_temporary), 0);
    }
    // The first description's own pictures still copy.
    const fs::path first =
        TrimEngine::exportClips({clipOf(source, 0, 1)}, m_folder / "first.mp4", false, {});
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(first), "");

    // Re-encoded, both parts decode clean.
    const fs::path reencoded =
        TrimEngine::exportClips({whole}, m_folder / "reencoded.mp4", true, {});
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(reencoded), "");
    const media_probe::File written = media_probe::probe(reencoded);
    EXPECT_EQ(written.packetsOf(written.streamOf(AVMEDIA_TYPE_VIDEO)).size(), 120u);
}
