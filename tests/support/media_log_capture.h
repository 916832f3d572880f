// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

// Collects the lines the FFmpeg libraries log at `level` (AV_LOG_ERROR, AV_LOG_WARNING, ...)
// or more severe while it lives, from every thread, instead of printing them; the
// libraries' own printing is back once it ends. One at a time per process.
class MediaLogCapture {
public:
    explicit MediaLogCapture(int level);
    ~MediaLogCapture();
    MediaLogCapture(const MediaLogCapture&) = delete;
    MediaLogCapture& operator=(const MediaLogCapture&) = delete;

    std::vector<std::string> lines() const;

private:
    static void collect(void* context, int level, const char* format, va_list arguments);

    int m_level;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    int m_printPrefix = 1;
};
