/*
 * Fixes glibc's mmap threshold at 1 MiB once per process; without glibc it does nothing.
 */
#include "platform/media/av/table_memory.h"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keepLargeTablesMapped() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
#endif
}
