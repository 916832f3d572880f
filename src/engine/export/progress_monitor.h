// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/progress.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Samples a running operation's progress: reports at once on the caller's thread, then on a
// thread of its own once per interval, always with the same text, until stopped. There is no
// closing report.
class ProgressMonitor {
public:
    ProgressMonitor(std::function<float()> read, ProgressCallback report, std::string text,
                    std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    // Stops the monitor and waits for its thread.
    ~ProgressMonitor();
    ProgressMonitor(const ProgressMonitor&) = delete;
    ProgressMonitor& operator=(const ProgressMonitor&) = delete;

    // Ends the reports; a wait in progress is cut short. Safe to call more than once.
    void stop();

private:
    void run();
    void reportNow();

    std::function<float()> m_read;
    ProgressCallback m_report;
    std::string m_text;
    std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};
