// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Exact cuts joined, played by the preview's mpv core (the app's options, no picture or
// sound output) frame by frame across every seam between copied and re-encoded pictures.

#include "engine/trim_engine.h"
#include "platform/player/mpv_handle.h"
#include "platform/player/mpv_names.h"

#include "support/exact_sources.h"
#include "support/fixtures.h"
#include "support/test_names.h"

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The clip cut exactly at frames [from, to) of its presentation order.
TrimClip exactClip(const fs::path& file, size_t from, size_t to) {
    TrimClip clip = TrimEngine::inspect(file);
    clip.exact = true;
    clip.start = clip.frames.at(from);
    clip.end = clip.frames.at(to);
    return clip;
}

// The frame index of the clip's second keyframe.
size_t secondKeyframe(const TrimClip& clip) {
    const auto at = std::find(clip.frames.begin(), clip.frames.end(), clip.keyframes.at(1));
    return static_cast<size_t>(at - clip.frames.begin());
}

// What mpv made of a file stepped through frame by frame: the time of every frame it
// showed, its length, and the lines its decoders (or anything else) logged as warnings or
// worse.
struct Played {
    std::vector<double> frames;
    double duration = 0;
    std::vector<std::string> log;
};

class SteppingPlayer {
public:
    SteppingPlayer() : m_handle(createMpvHandle(MpvOptions{mpv::value::no})) {
        // No window and no sound: every frame is still decoded and shown to the null output.
        mpv_set_property_string(m_handle.get(), mpv::option::vo, "null");
        mpv_set_property_string(m_handle.get(), mpv::option::ao, "null");
        mpv_request_log_messages(m_handle.get(), "warn");
        mpv_observe_property(m_handle.get(), 0, mpv::property::timePos, MPV_FORMAT_DOUBLE);
        mpv_observe_property(m_handle.get(), 0, mpv::property::eofReached, MPV_FORMAT_FLAG);
    }

    Played play(const fs::path& file) {
        Played played;
        const std::string path = file.string();
        const char* load[] = {mpv::command::loadfile, path.c_str(), nullptr};
        if (mpv_command(m_handle.get(), load) < 0) {
            played.log.push_back("the file was not loaded");
            return played;
        }
        // Paused on the first frame once it is shown.
        if (!waitFor(MPV_EVENT_PLAYBACK_RESTART, played)) {
            played.log.push_back("the first frame was not shown");
            return played;
        }
        played.frames.push_back(now());
        mpv_get_property(m_handle.get(), "duration", MPV_FORMAT_DOUBLE, &played.duration);
        // A step past the last frame reaches the end instead of another frame.
        while (played.frames.size() < 10000) {
            const char* step[] = {mpv::command::frameStep, nullptr};
            mpv_command(m_handle.get(), step);
            if (!stepped(played.frames.back(), played)) {
                played.log.push_back("a frame step after " + std::to_string(played.frames.back()) +
                                     " s showed nothing");
                break;
            }
            if (m_ended)
                break;
            played.frames.push_back(now());
        }
        return played;
    }

private:
    // Handles events until one of `type`; false when none comes in time.
    bool waitFor(mpv_event_id type, Played& played) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
            if (handle(mpv_wait_event(m_handle.get(), 1), played) == type)
                return true;
        return false;
    }

    // Handles events until the time moves on from `before` or the end is reached, then
    // until the step is over (mpv paused again) and every event it sent is handled.
    bool stepped(double before, Played& played) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_ended && m_time == before)
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            else
                handle(mpv_wait_event(m_handle.get(), 1), played);
        for (int paused = 0; paused == 0 && std::chrono::steady_clock::now() < deadline;) {
            handle(mpv_wait_event(m_handle.get(), 0.01), played);
            mpv_get_property(m_handle.get(), mpv::property::pause, MPV_FORMAT_FLAG, &paused);
        }
        while (handle(mpv_wait_event(m_handle.get(), 0), played) != MPV_EVENT_NONE) {
        }
        return true;
    }

    // The time of the frame shown, as mpv says it now.
    double now() {
        double time = -1;
        mpv_get_property(m_handle.get(), mpv::property::timePos, MPV_FORMAT_DOUBLE, &time);
        m_time = time;
        return time;
    }

    mpv_event_id handle(const mpv_event* event, Played& played) {
        if (event->event_id == MPV_EVENT_LOG_MESSAGE) {
            const auto* message = static_cast<const mpv_event_log_message*>(event->data);
            played.log.push_back(std::string(message->level) + " [" + message->prefix + "] " +
                                 message->text);
        } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            const auto* change = static_cast<const mpv_event_property*>(event->data);
            const std::string name = change->name;
            if (name == mpv::property::timePos && change->format == MPV_FORMAT_DOUBLE)
                m_time = *static_cast<const double*>(change->data);
            else if (name == mpv::property::eofReached && change->format == MPV_FORMAT_FLAG)
                m_ended = *static_cast<const int*>(change->data) != 0;
        }
        return event->event_id;
    }

    MpvHandle m_handle;
    double m_time = -1;
    bool m_ended = false;
};

class SeamPlayback : public ::testing::TestWithParam<ExactSource> {};

} // namespace

// Each clip cut from and to frames between keyframes, joined with itself and with a clip of
// another source of the same kind: every frame is shown once, at its time, and nothing is
// logged.
TEST_P(SeamPlayback, PlaysEveryFrameAcrossEachSeamWithoutADecodeError) {
    const fs::path file = exactSourceFile(GetParam(), false);
    const fs::path twin = exactSourceFile(GetParam(), true);
    const TrimClip whole = TrimEngine::inspect(file);
    const size_t second = secondKeyframe(whole);
    ASSERT_GT(second, 5u);
    const std::vector<TrimClip> clips = {
        exactClip(file, 3, second + 5),          // re-encoded, copied, re-encoded
        exactClip(file, 1, second + 2),          // the same source again
        exactClip(twin, second - 2, second + 7), // across the keyframe of another file
    };
    const std::string name =
        "seam_playback_" + testNameFrom(fs::path(GetParam().file).stem().string());
    const fs::path folder = scratchDirectory(name);
    setenv("TMPDIR", folder.c_str(), 1);
    const fs::path written =
        TrimEngine::exportClips(clips, folder / "joined.mp4", false, [](auto, const auto&) {});
    unsetenv("TMPDIR");

    size_t frames = 0;
    for (const TrimClip& clip : clips)
        frames +=
            static_cast<size_t>(std::find(clip.frames.begin(), clip.frames.end(), clip.end) -
                                std::find(clip.frames.begin(), clip.frames.end(), clip.start));
    const Played played = SteppingPlayer().play(written);
    EXPECT_EQ(played.log, std::vector<std::string>{});
    std::string shown;
    for (const double time : played.frames)
        shown += " " + std::to_string(time);
    ASSERT_EQ(played.frames.size(), frames) << "shown at" << shown;
    for (size_t k = 0; k < played.frames.size(); ++k)
        EXPECT_NEAR(played.frames[k], static_cast<double>(k) / 30, 1e-3) << "frame " << k;
    // The file lasts as its video, give or take the audio's last packet.
    EXPECT_NEAR(played.duration, static_cast<double>(frames) / 30, 0.025);
}

INSTANTIATE_TEST_SUITE_P(Sources, SeamPlayback, ::testing::ValuesIn(exactSources()),
                         [](const ::testing::TestParamInfo<ExactSource>& info) {
                             return testNameFrom(fs::path(info.param.file).stem().string());
                         });
