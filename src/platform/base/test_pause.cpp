// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/test_pause.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

// Stops the process once at the requested point; the flag is exchanged last, so calls for other
// points do not use up the pause.
void pauseHereIfTestAsks(const char* point) {
    static const char* const asked = std::getenv("PLONTRIM_TEST_PAUSE_AT");
    static std::atomic<bool> paused{false};
    if (asked == nullptr || std::strcmp(asked, point) != 0 || paused.exchange(true))
        return;
    std::raise(SIGSTOP);
}
