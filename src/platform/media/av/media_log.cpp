// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/media_log.h"

extern "C" {
#include <libavutil/log.h>
}

void silenceMediaLibraryLog() {
    // The level holds for the whole process, and quiet hides errors too.
    av_log_set_level(AV_LOG_QUIET);
}
