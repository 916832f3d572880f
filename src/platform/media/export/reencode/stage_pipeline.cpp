// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/stage_pipeline.h"

#include "platform/base/cancellation.h"

// Runs each stage inside a guard that records its failure and calls the stop callbacks, which
// release stages waiting on one another. A stop request takes effect once a stage checks for it
// and throws. The destructor calls the callbacks before joining, or a waiting stage could hold it
// for ever; after finish() there is nothing left to join.
StagePipeline::~StagePipeline() {
    fail(nullptr);
    stopAll();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void StagePipeline::onStop(std::function<void()> stop) {
    m_stops.push_back(std::move(stop));
}

void StagePipeline::start(std::function<void()> stage) {
    m_threads.emplace_back([this, stage = std::move(stage)] { guarded(stage); });
}

void StagePipeline::run(const std::function<void()>& stage) {
    guarded(stage);
}

void StagePipeline::throwIfStopped() const {
    if (stopped())
        throw CancellationError();
}

void StagePipeline::finish() {
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    std::lock_guard lock(m_mutex);
    if (m_error)
        std::rethrow_exception(m_error);
    // A stage that stopped early left the output incomplete, even when nobody asked.
    if (m_failed.load() || m_stop.stop_requested())
        throw CancellationError();
}

void StagePipeline::fail(std::exception_ptr error) {
    std::lock_guard lock(m_mutex);
    // A cancellation passes null, which leaves room for a real error that another stage reports
    // later.
    if (!m_error)
        m_error = std::move(error);
    m_failed.store(true);
}

// Can run several times, once per stage that stops and again on destruction, so callbacks must
// bear repeating.
void StagePipeline::stopAll() {
    for (const auto& stop : m_stops)
        stop();
}

void StagePipeline::guarded(const std::function<void()>& stage) {
    try {
        stage();
    } catch (const CancellationError&) {
        fail(nullptr);
        stopAll();
    } catch (...) {
        fail(std::current_exception());
        stopAll();
    }
}
