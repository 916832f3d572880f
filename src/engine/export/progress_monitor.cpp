// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/export/progress_monitor.h"

#include <utility>

ProgressMonitor::ProgressMonitor(std::function<float()> read, ProgressCallback report,
                                 std::string text, std::chrono::milliseconds interval)
    : m_read(std::move(read)), m_report(std::move(report)), m_text(std::move(text)),
      m_interval(interval) {
    // The first report is made here, before the operation it watches can move on, so it
    // always shows where the operation starts.
    reportNow();
    m_thread = std::thread([this] { run(); });
}

void ProgressMonitor::reportNow() {
    // The fraction goes on exactly as the operation gives it, widened to double.
    const double fraction = m_read();
    if (m_report)
        m_report(fraction, m_text);
}

ProgressMonitor::~ProgressMonitor() {
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void ProgressMonitor::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
}

void ProgressMonitor::run() {
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, m_interval, [this] { return m_stopped; })) {
        lock.unlock();
        reportNow();
        lock.lock();
    }
}
