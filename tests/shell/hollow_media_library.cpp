// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for a media library under its name and SONAME but with none of its functions,
// found first through LD_LIBRARY_PATH by the outside test to see what a user meets when an
// installed FFmpeg does not match the one the app was built against.
extern "C" int plontrim_hollow_media_library() {
    return 0;
}
