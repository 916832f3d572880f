// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/process_settings.h"

#include <clocale>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Fixes the numeric locale and, under glibc, the mapping threshold at 8 MiB and the trim threshold
// at 16 MiB.
void applyProcessSettings() {
#ifdef __GLIBC__
    constexpr int mappedFrom = 8 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_TRIM_THRESHOLD, 2 * mappedFrom);
#endif
    std::setlocale(LC_NUMERIC, "C");
}
