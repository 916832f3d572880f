// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/recent_files_writer.h"

#include <QMimeDatabase>
#include <QString>

// A single worker thread takes files from a queue and passes them to m_recent, which only that
// thread uses after construction. m_mutex guards the queue and m_writing; m_changed wakes the
// worker for new files or a stop, and wakes flush() after each write.
RecentFilesWriter::RecentFilesWriter(RecentFiles recent) : m_recent(std::move(recent)) {}

RecentFilesWriter::~RecentFilesWriter() {
    if (!m_thread.joinable())
        return;
    {
        // Taking the lock keeps the stop from falling between the worker's check and its wait,
        // where the wake-up would be missed.
        const std::lock_guard lock(m_mutex);
        m_thread.request_stop();
    }
    m_changed.notify_all();
    m_thread.join();
}

void RecentFilesWriter::add(std::filesystem::path file) {
    {
        const std::lock_guard lock(m_mutex);
        m_queued.push_back(std::move(file));
        if (!m_thread.joinable())
            m_thread = std::jthread([this](const std::stop_token& stop) { run(stop); });
    }
    m_changed.notify_all();
}

void RecentFilesWriter::flush() {
    std::unique_lock lock(m_mutex);
    // The file being written has already left the queue, so an empty queue alone does not mean
    // done.
    m_changed.wait(lock, [this] { return m_queued.empty() && !m_writing; });
}

void RecentFilesWriter::run(const std::stop_token& stop) {
    const QMimeDatabase types;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A stop still writes what was queued before it.
        m_changed.wait(lock, [&] { return !m_queued.empty() || stop.stop_requested(); });
        if (m_queued.empty())
            return;
        const std::filesystem::path file = std::move(m_queued.front());
        m_queued.pop_front();
        m_writing = true;
        // Unlocked during the disk work, so add() does not wait for it.
        lock.unlock();
        const QString type =
            types.mimeTypeForFile(QString::fromStdU16String(file.u16string())).name();
        // A list that cannot be read or written is the desktop's loss, not the user's work.
        m_recent.add(file, type);
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}
