// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <csignal>
#include <stop_token>
#include <thread>

// While it lives, every signal that would end the process and can be caught (hang-up,
// interrupt, quit, terminate, the user, timer, resource-limit and real-time signals) asks
// `source` to stop instead, so an interrupted export cancels the way the app's cancel
// button does and cleans up. SIGPIPE is ignored: a reader gone from a pipe only loses the
// progress lines, and the export goes on. Make it before any other thread starts: the
// signals are blocked in this thread and in every thread started after it, and one
// watcher thread takes them.
class StopOnSignals {
public:
    explicit StopOnSignals(std::stop_source source);
    // Restores the signal mask and SIGPIPE's handling; a signal that came meanwhile has
    // been taken already.
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    bool signalled() const { return m_signalled.load(); }

private:
    std::stop_source m_source;
    sigset_t m_signals{};
    sigset_t m_previous{};
    struct sigaction m_previousPipe {};
    std::atomic<bool> m_signalled{false};
    std::atomic<bool> m_done{false};
    std::thread m_watcher;
};
