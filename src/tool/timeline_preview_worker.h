// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/preview/audio_envelope_reader.h"
#include "platform/media/preview/keyframe_thumbnail_reader.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

// What to make for one clip: values only, copied from the main thread.
struct TimelinePreviewJob {
    uint64_t generation = 0; // tells results of this job from those of an older one
    std::filesystem::path url;
    std::vector<CMTime> keyframes; // to picture, in the order wanted, each once
    int pixelHeight = 0;
    bool envelope = false; // also the sound's envelope over [start, start + duration)
    double start = 0;
    double duration = 0;
    int columns = 0;
};

// Makes a clip's thumbnails, then its sound's envelope, on one thread of its own at the
// lowest priority, one job at a time: a new job stops the one before at its next unit of
// work (a picture, a packet). Results go to the callbacks on that thread, which post them
// on. Nothing here waits on that thread but the destructor.
class TimelinePreviewWorker {
public:
    struct Callbacks {
        // `keyframe` is the time asked for; the picture says which it shows.
        std::function<void(uint64_t generation, CMTime keyframe, Thumbnail)> thumbnail;
        std::function<void(uint64_t generation, AudioEnvelope)> envelope;
        // The job ended: its file failed to open or read (a vanished file), or it was done.
        std::function<void(uint64_t generation, bool failed)> finished;
    };

    explicit TimelinePreviewWorker(Callbacks callbacks);
    ~TimelinePreviewWorker();
    TimelinePreviewWorker(const TimelinePreviewWorker&) = delete;
    TimelinePreviewWorker& operator=(const TimelinePreviewWorker&) = delete;

    // Stops the current job and makes this one next.
    void start(TimelinePreviewJob job);
    // Stops the current job; nothing follows it.
    void stop();
    // While paused, the job waits at its next unit of work (an export wants the disk and
    // the processors).
    void setPaused(bool paused);

private:
    void run(const std::stop_token& quit);
    void runJob(const TimelinePreviewJob& job, const std::stop_token& stop);
    // Waits while paused; throws CancellationError once the job is stopped.
    void checkpoint(const std::stop_token& stop);

    Callbacks m_callbacks;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<TimelinePreviewJob> m_next;
    std::stop_source m_jobStop;
    bool m_paused = false;
    std::jthread m_thread; // last: it goes first, while the rest still stands
};
