// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A stream's time base: one tick lasts num/den seconds. FFmpeg's AVRational, held without
// the library's headers.
struct TimeBase {
    int num = 0;
    int den = 1;
};
