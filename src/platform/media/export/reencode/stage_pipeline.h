// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

// Runs the stages of one export, each on a thread of its own or on the caller's. The first
// failure of any stage stops them all, as does a stop request; the pipeline then
// fails with that first failure. Stages look at `throwIfStopped` once per unit of work.
class StagePipeline {
public:
    explicit StagePipeline(std::stop_token stop) : m_stop(std::move(stop)) {}
    // Stops the stages and joins their threads, whatever has happened.
    ~StagePipeline();
    StagePipeline(const StagePipeline&) = delete;
    StagePipeline& operator=(const StagePipeline&) = delete;

    // Called once the pipeline stops, from whichever thread stops it: this is where the
    // queues between stages close, so that no stage waits for ever on a stopped one.
    void onStop(std::function<void()> stop);

    // Runs `stage` on a thread of its own.
    void start(std::function<void()> stage);
    // Runs `stage` on this thread, with the same failure handling.
    void run(const std::function<void()>& stage);

    bool stopped() const { return m_failed.load() || m_stop.stop_requested(); }
    // Throws CancellationError once any stage has failed or a stop was requested.
    void throwIfStopped() const;

    // Waits for every stage to end; then throws the first failure, or CancellationError
    // when the pipeline was stopped before its stages were done.
    void finish();

private:
    void fail(std::exception_ptr error);
    void stopAll();
    void guarded(const std::function<void()>& stage);

    std::stop_token m_stop;
    std::vector<std::function<void()>> m_stops;
    std::vector<std::thread> m_threads;
    mutable std::mutex m_mutex;
    std::exception_ptr m_error;
    std::atomic<bool> m_failed{false};
};
