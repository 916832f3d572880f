// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <stdexcept>
#include <string>

struct mpv_handle;
struct mpv_render_context;

// A failure reported by libmpv, with its own message, or of loading libmpv.
class MpvError : public std::runtime_error {
public:
    MpvError(const std::string& what, int code);
    explicit MpvError(const std::string& what);
    int code() const { return m_code; }

private:
    int m_code;
};

struct MpvHandleDeleter {
    void operator()(mpv_handle* handle) const;
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvHandleDeleter>;

struct MpvRenderContextDeleter {
    void operator()(mpv_render_context* context) const;
};
// Must be freed before the mpv handle it renders, on the thread that renders it.
using MpvRenderContext = std::unique_ptr<mpv_render_context, MpvRenderContextDeleter>;

struct MpvOptions {
    // Hardware decoding: "no" for exact software decoding (tests), "auto-safe" otherwise.
    std::string hwdec = "auto-safe";
};

// An initialised mpv core for embedded playback: no config files, scripts or input
// bindings, no on-screen controller or display, no window of its own, paused, files kept
// open at their end, times on each file's own timeline, sound through the desktop's sound
// server or ALSA only, and silent output when there is neither.
MpvHandle createMpvHandle(const MpvOptions& options = {});
