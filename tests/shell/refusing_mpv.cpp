// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for the player library that refuses to start, preloaded into the real app by
// the outside test to see what a user meets when libmpv cannot start on their machine.
extern "C" void* mpv_create() {
    return nullptr;
}
