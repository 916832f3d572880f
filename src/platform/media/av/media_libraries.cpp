// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/media_libraries.h"

#include "platform/media/av/lazy_binding.h"
#include "platform/media/av/media_error.h"

extern "C" {
#include <libavutil/mem.h>
}

// Generated into the programs that load the libraries on first use; absent elsewhere.
extern "C" __attribute__((weak, visibility("hidden"))) const LazyBindingTable plontrim_media_table;

bool mediaLibrariesLoadedLazily() {
    return &plontrim_media_table != nullptr;
}

void loadMediaLibraries() {
    if (mediaLibrariesLoadedLazily())
        bindLazyTable(plontrim_media_table);
}

void configureMediaLibraries() {
    av_max_alloc(maxMediaAllocation);
}
