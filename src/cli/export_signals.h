#pragma once

#include <atomic>
#include <csignal>
#include <stop_token>
#include <thread>

// While it lives, SIGINT and SIGTERM ask `source` to stop instead of ending the process,
// so an interrupted export cancels the way the app's cancel button does and cleans up.
// Make it before any other thread starts: the signals are blocked in this thread and in
// every thread started after it, and one watcher thread takes them.
class StopOnSignals {
public:
    explicit StopOnSignals(std::stop_source source);
    // Restores the signal mask; a signal that came meanwhile has been taken already.
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    bool signalled() const { return m_signalled.load(); }

private:
    std::stop_source m_source;
    sigset_t m_signals{};
    sigset_t m_previous{};
    std::atomic<bool> m_signalled{false};
    std::atomic<bool> m_done{false};
    std::thread m_watcher;
};
