// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/recent_files.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

// Adds files to the recently used list off the GUI thread: each addition reads, rewrites
// and syncs the whole bookmark file, which on a slow or busy disk stalls a window for as
// long. Additions are written one at a time, in the order given; destroying the writer
// waits for those still queued, so none is lost when the application quits.
class RecentFilesWriter {
public:
    explicit RecentFilesWriter(RecentFiles recent);
    ~RecentFilesWriter();
    RecentFilesWriter(const RecentFilesWriter&) = delete;
    RecentFilesWriter& operator=(const RecentFilesWriter&) = delete;

    // Queues the file; its type is looked up when it is written.
    void add(std::filesystem::path file);
    // Returns once every file queued so far has been written or given up on.
    void flush();

private:
    void run(const std::stop_token& stop);

    RecentFiles m_recent;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<std::filesystem::path> m_queued;
    bool m_writing = false;
    // Started with the first addition, so a run that opens nothing starts no thread.
    std::jthread m_thread;
};
