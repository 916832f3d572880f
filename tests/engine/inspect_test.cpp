// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/tool_error.h"
#include "engine/trim_engine.h"
#include "platform/base/cancellation.h"
#include "platform/media/av/av_handles.h"
#include "platform/media/av/stream_time.h"
#include "support/ffprobe.h"
#include "support/fixtures.h"
#include "support/time_lists.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The keyframe list worked out from ffprobe's packets and stream range alone.
std::vector<CMTime> keyframesByFfprobe(const fs::path& file) {
    ProbedStream video;
    for (const ProbedStream& stream : probeStreams(file)) {
        if (stream.codecType == "video" && !stream.attachedPicture) {
            video = stream;
            break;
        }
    }
    const AVRational timeBase{video.timeBaseNum, video.timeBaseDen};
    const int64_t start = video.startPts;
    const int64_t end = video.startPts + video.durationTs;
    std::vector<CMTime> times;
    for (const ProbedPacket& packet : probePackets(file, std::to_string(video.index))) {
        if (packet.key && !packet.discard && packet.pts >= start && packet.pts < end) {
            CMTime time = timeFromStream(packet.pts, timeBase);
            if (times.empty() || times.back() != time)
                times.push_back(time);
        }
    }
    std::stable_sort(times.begin(), times.end());
    times.push_back(timeFromStream(end, timeBase));
    return times;
}

template <class Error>
std::string failureOf(const fs::path& file, const std::stop_token& stop = {}) {
    try {
        TrimEngine::inspect(file, stop);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no such failure)";
}

// A copy of a fixture under another name.
fs::path renamedCopy(const std::string& fixtureName, const std::string& name) {
    fs::path folder = scratchDirectory("Inspect.Renamed." + name);
    fs::copy_file(fixture(fixtureName), folder / name);
    return folder / name;
}

} // namespace

TEST(Inspect, ListsEveryKeyframeInRangeThenTheTrackEnd) {
    struct Case {
        const char* file;
        std::vector<double> keyframes; // seconds, the track end last
        const char* codec;
        CGSize size;
        float fps;
        size_t audioFormats;
        size_t frames;
    };
    const std::vector<Case> cases = {
        {"gop2_9s.mp4", {0, 2, 4, 6, 8, 9}, "avc1", {320, 240}, 30, 1, 270},
        // The edit list starts inside a GOP: the lead-in key sample is discarded, so the
        // clip starts at its first shown keyframe, after the track start.
        {"late_key.mp4", {1, 3, 5, 7, 8}, "avc1", {320, 240}, 30, 1, 240},
        {"hevc.mov", {0, 2, 4}, "hvc1", {320, 240}, 30, 1, 120},
        {"Clip.MOV", {0, 1, 2}, "avc1", {320, 240}, 30, 0, 60},
        // The first video track only, whose keyframes are every second.
        {"two_video.mp4", {0, 1, 2, 3}, "avc1", {320, 240}, 30, 0, 90},
        {"three_audio.mp4", {0, 1, 2, 3}, "avc1", {320, 240}, 30, 1, 90},
        {"no_audio.mp4", {0, 2, 4, 6, 8, 9}, "avc1", {320, 240}, 30, 0, 270},
        // No sync-sample table: every sample is a keyframe.
        {"intra.mov", {0, .1, .2, .3, .4, .5, .6, .7, .8, .9, 1}, "jpeg", {160, 120}, 10, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = fixture(c.file);
        TrimClip clip = TrimEngine::inspect(file);
        std::vector<double> got = seconds(clip.keyframes);
        ASSERT_EQ(got.size(), c.keyframes.size()) << ::testing::PrintToString(got);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.keyframes[i], 1e-9);
        EXPECT_EQ(clip.url, file);
        EXPECT_EQ(clip.first, clip.keyframes.front());
        EXPECT_EQ(clip.start, clip.first);
        EXPECT_EQ(clip.last, clip.keyframes.back());
        EXPECT_EQ(clip.end, clip.last);
        EXPECT_EQ(fourCharCodeText(clip.codec), c.codec);
        EXPECT_EQ(clip.size, c.size);
        EXPECT_FLOAT_EQ(clip.fps, c.fps);
        EXPECT_EQ(clip.videoFormats.size(), 1u);
        EXPECT_EQ(clip.audioFormats.size(), c.audioFormats);
        EXPECT_EQ(clip.frames.size(), c.frames);
        EXPECT_FALSE(clip.exact); // snapping to keyframes is the default
    }
}

TEST(Inspect, KeyframesAreExactlyWhatFfprobesPacketsGive) {
    // Edit lists: an empty first edit, and two edits of which the second starts inside a GOP
    // (the key samples decoded for it but never shown are no keyframes).
    for (const char* name :
         {"gop2_9s.mp4", "late_key.mp4", "hevc.mov", "two_video.mp4", "fragmented.mp4",
          "fragmented_late_video.mp4", "fps2997.mp4", "intra.mov", "Clip.MOV",
          "video_after_audio_bframes.mp4", "two_edits.mp4", "still_end.mp4"}) {
        SCOPED_TRACE(name);
        const fs::path file = fixture(name);
        EXPECT_EQ(TrimEngine::inspect(file).keyframes, keyframesByFfprobe(file));
    }
}

TEST(Inspect, TakesTheFirstAudioTrackAndTheTrackProperties) {
    TrimClip several = TrimEngine::inspect(fixture("three_audio.mp4"));
    ASSERT_EQ(several.audioFormats.size(), 1u);
    EXPECT_EQ(several.audioFormats[0].content().sampleRate, 48000);
    EXPECT_EQ(several.audioFormats[0].content().channelCount, 2);

    TrimClip rotated = TrimEngine::inspect(fixture("rotated_cw.mp4"));
    EXPECT_EQ(rotated.transform, (CGAffineTransform{0, 1, -1, 0, 240, 0}));
    EXPECT_EQ(rotated.size, (CGSize{320, 240}));

    TrimClip ntsc = TrimEngine::inspect(fixture("fps2997.mp4"));
    EXPECT_FLOAT_EQ(ntsc.fps, 30000.0f / 1001.0f);
    // Times stay in the stream's own time base.
    EXPECT_EQ(ntsc.last.timescale, 30000);
}

TEST(Inspect, RefusesOtherKindsByTheirNameAlone) {
    EXPECT_EQ(failureOf<ToolError>(fixture("clip.mkv")),
              "Unsupported file: clip.mkv. Choose MP4, MOV, or M4V.");
    // Refused before the file is even looked at.
    EXPECT_EQ(failureOf<ToolError>("/nowhere/clip.avi"),
              "Unsupported file: clip.avi. Choose MP4, MOV, or M4V.");
    EXPECT_EQ(failureOf<ToolError>("/nowhere/clip"),
              "Unsupported file: clip. Choose MP4, MOV, or M4V.");
    EXPECT_EQ(failureOf<ToolError>(renamedCopy("gop2_9s.mp4", "movie.mp4.txt")),
              "Unsupported file: movie.mp4.txt. Choose MP4, MOV, or M4V.");
    // Any letter case of an accepted extension passes.
    for (const char* name : {"clip.MP4", "Clip.M4v", "a.Mov"})
        EXPECT_EQ(seconds(TrimEngine::inspect(renamedCopy("gop2_9s.mp4", name)).keyframes),
                  (std::vector<double>{0, 2, 4, 6, 8, 9}))
            << name;
}

TEST(Inspect, FilesThatAreNoUsableVideoFailWithAMessageAPersonCanActOn) {
    EXPECT_EQ(failureOf<ToolError>(fixture("audio_only.mp4")),
              "audio_only.mp4 contains no readable video.");
    EXPECT_EQ(failureOf<ToolError>(fixture("cover_art.mp4")),
              "cover_art.mp4 contains no readable video.");
    // The media library's own failures come through as MediaError, not as ToolError, and
    // without the file's name: whoever shows them puts it in front.
    const std::string damaged = "The file is damaged or isn’t a video that can be read.";
    EXPECT_EQ(failureOf<MediaError>(fixture("empty.mp4")), damaged);
    EXPECT_EQ(failureOf<MediaError>(fixture("text.mp4")), damaged);
    EXPECT_EQ(failureOf<MediaError>(fixture("truncated_header.mp4")), damaged);
    EXPECT_EQ(failureOf<MediaError>(fixture("truncated.mp4")),
              "The file is incomplete: it ends before its last video sample.");
    EXPECT_EQ(failureOf<MediaError>(scratchDirectory("Inspect.Missing") / "gone.mov"),
              "The file isn’t there: it may have been moved, renamed or deleted.");
}

TEST(Inspect, CancellationIsOnlyCheckedWhileReadingSamples) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(TrimEngine::inspect(fixture("gop2_9s.mp4"), stop.get_token()), CancellationError);
    EXPECT_THROW(TrimEngine::inspect(fixture("fragmented.mp4"), stop.get_token()),
                 CancellationError);
    // Failures found before the read wins over a cancellation nobody has looked at yet.
    EXPECT_EQ(failureOf<ToolError>(fixture("audio_only.mp4"), stop.get_token()),
              "audio_only.mp4 contains no readable video.");
    EXPECT_EQ(failureOf<ToolError>(fixture("clip.mkv"), stop.get_token()),
              "Unsupported file: clip.mkv. Choose MP4, MOV, or M4V.");
}

TEST(Inspect, TwoInspectionsOfOneFileDifferOnlyInIdentity) {
    const fs::path file = fixture("late_key.mp4");
    TrimClip a = TrimEngine::inspect(file);
    TrimClip b = TrimEngine::inspect(file);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.keyframes, b.keyframes);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.last, b.last);
    EXPECT_EQ(a.codec, b.codec);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.transform, b.transform);
    EXPECT_EQ(a.fps, b.fps);
    EXPECT_EQ(a.videoFormats, b.videoFormats);
    EXPECT_EQ(a.audioFormats, b.audioFormats);
}
