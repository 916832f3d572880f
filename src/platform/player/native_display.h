// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window system connection of this application, which mpv's hardware decoders need to
// hand their pictures to OpenGL without a copy (VA-API's interop does not start without it).
struct NativeDisplay {
    enum class Kind { none, x11, wayland };
    Kind kind = Kind::none;
    void* handle = nullptr; // an X11 Display* or a wl_display*
};

// The running application's display; none on other platforms (offscreen, EGLFS).
NativeDisplay nativeDisplay();
const char* nativeDisplayName(NativeDisplay::Kind kind);
