// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/timeline_preview_worker.h"

#include "platform/base/cancellation.h"

#include <sys/resource.h>
#include <unistd.h>

TimelinePreviewWorker::TimelinePreviewWorker(Callbacks callbacks)
    : m_callbacks(std::move(callbacks)),
      m_thread([this](const std::stop_token& quit) { run(quit); }) {}

// Stops the job and the thread separately, since the job polls m_jobStop's token and the loop
// polls the thread's own. With m_next emptied in the same locked step, the loop has nothing left
// to take when m_thread joins.
TimelinePreviewWorker::~TimelinePreviewWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_jobStop.request_stop();
        m_next.reset();
    }
    m_thread.request_stop();
    m_wake.notify_all();
}

// A job still waiting in m_next is overwritten, so of several quick starts only the last one runs.
void TimelinePreviewWorker::start(TimelinePreviewJob job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobStop.request_stop();
        m_next = std::move(job);
    }
    m_wake.notify_all();
}

void TimelinePreviewWorker::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_jobStop.request_stop();
        m_next.reset();
    }
    m_wake.notify_all();
}

void TimelinePreviewWorker::setPaused(bool paused) {
    {
        std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_all();
}

void TimelinePreviewWorker::checkpoint(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    // The wait also ends on a stop request, so a paused job can still be cancelled.
    m_wake.wait(lock, stop, [&] { return !m_paused; });
    lock.unlock();
    throwIfCancelled(stop);
}

void TimelinePreviewWorker::run(const std::stop_token& quit) {
    // The lowest priority, for this thread and the decoding threads it starts: the preview
    // player and the views come first. (Linux keeps a nice value per thread.)
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    for (;;) {
        TimelinePreviewJob job;
        std::stop_token stop;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, quit, [&] { return m_next.has_value(); });
            // The wait returns on quit as well, possibly with m_next empty, so this check must
            // come before m_next is read.
            if (quit.stop_requested())
                return;
            job = std::move(*m_next);
            m_next.reset();
            // A stopped source cannot be used again, so each job gets a fresh one. Replacing it
            // under the lock that empties m_next means a start or stop either removes the waiting
            // job or reaches the token of the running one.
            m_jobStop = std::stop_source();
            stop = m_jobStop.get_token();
        }
        bool failed = false;
        try {
            runJob(job, stop);
        } catch (const CancellationError&) {
            continue; // stopped: a newer job or none follows, and nobody waits for this one
        } catch (const std::exception&) {
            failed = true;
        }
        // A job stopped after its last checkpoint can still get here, so receivers compare the
        // generation.
        if (m_callbacks.finished)
            m_callbacks.finished(job.generation, failed);
    }
}

void TimelinePreviewWorker::runJob(const TimelinePreviewJob& job, const std::stop_token& stop) {
    checkpoint(stop);
    if (!job.keyframes.empty()) {
        KeyframeThumbnailReader reader(job.url, job.pixelHeight);
        for (const CMTime& keyframe : job.keyframes) {
            checkpoint(stop);
            if (m_callbacks.thumbnail)
                m_callbacks.thumbnail(job.generation, keyframe, reader.read(keyframe));
        }
    }
    if (!job.envelope)
        return;
    // hardware_concurrency may return 0 when the count is unknown; that becomes 1 thread, while 16
    // becomes 8.
    AudioEnvelopeRequest request{
        job.url, job.start, job.duration, job.columns,
        static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u))};
    AudioEnvelopeCallbacks callbacks;
    callbacks.eachUnit = [&] { checkpoint(stop); };
    callbacks.progress = [&](const AudioEnvelope& envelope) {
        if (m_callbacks.envelope && !stop.stop_requested())
            m_callbacks.envelope(job.generation, envelope);
    };
    readAudioEnvelope(request, callbacks, stop);
}
