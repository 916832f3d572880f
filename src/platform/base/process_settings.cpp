// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/process_settings.h"

#include <clocale>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void applyProcessSettings() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
#endif
    std::setlocale(LC_NUMERIC, "C");
}
