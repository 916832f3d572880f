// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/media_log_capture.h"

#include <atomic>
#include <cstdarg>
#include <stdexcept>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Diverts the process-wide log callback of the FFmpeg libraries into one object's list of lines.
// The callback gets no pointer of ours, so the constructor publishes the object here before it
// installs collect, which looks it up on each call; the destructor restores the default callback
// before clearing the pointer.
std::atomic<MediaLogCapture*> active{nullptr};

} // namespace

MediaLogCapture::MediaLogCapture(int level) : m_level(level) {
    MediaLogCapture* none = nullptr;
    if (!active.compare_exchange_strong(none, this))
        throw std::logic_error("the media log is being captured already");
    av_log_set_callback(&MediaLogCapture::collect);
}

MediaLogCapture::~MediaLogCapture() {
    av_log_set_callback(av_log_default_callback);
    active = nullptr;
}

std::vector<std::string> MediaLogCapture::lines() const {
    const std::lock_guard lock(m_mutex);
    return m_lines;
}

void MediaLogCapture::collect(void* context, int level, const char* format, va_list arguments) {
    MediaLogCapture* capture = active.load();
    if (capture == nullptr || level > capture->m_level)
        return;
    const std::lock_guard lock(capture->m_mutex);
    char line[1024];
    // m_printPrefix carries over from call to call whether a new line begins, so text logged in
    // pieces gets one prefix. Anything past 1023 bytes is cut.
    av_log_format_line2(context, level, format, arguments, line, sizeof line,
                        &capture->m_printPrefix);
    std::string text = line;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty())
        capture->m_lines.push_back(text);
}
