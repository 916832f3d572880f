// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/lazy_binding.h"

#include "platform/media/av/media_error.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

std::string loadFailure(const char* soname) {
    const char* reason = dlerror();
    return std::string("Couldn’t load the media library ") + soname +
           (reason ? std::string(": ") + reason : std::string());
}

void bindOnce(const LazyBindingTable& table) {
    // Never closed: the libraries' threads and callbacks may run until the process ends.
    // Global, as if linked: a library loaded later (the player's) finds the same ones.
    std::vector<void*> handles;
    for (std::size_t i = 0; i < table.libraryCount; ++i) {
        void* handle = dlopen(table.libraries[i], RTLD_NOW | RTLD_GLOBAL);
        if (!handle)
            throw MediaError(loadFailure(table.libraries[i]));
        handles.push_back(handle);
    }
    // Every function is found before any slot changes: a table is bound whole or not at
    // all.
    std::vector<void*> found(table.functionCount);
    for (std::size_t i = 0; i < table.functionCount; ++i) {
        const LazyFunction& function = table.functions[i];
        found[i] = dlsym(handles.at(function.library), function.name);
        if (!found[i])
            throw MediaError(std::string("The media library ") + table.libraries[function.library] +
                             " has no function " + function.name);
    }
    for (std::size_t i = 0; i < table.functionCount; ++i)
        __atomic_store_n(&table.slots[i], found[i], __ATOMIC_RELEASE);
}

} // namespace

void bindLazyTable(const LazyBindingTable& table) {
    LazyBindingState& state = *table.state;
    if (state.bound.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(state.binding);
    if (state.bound.load(std::memory_order_relaxed))
        return;
    bindOnce(table);
    if (table.afterBinding)
        table.afterBinding();
    state.bound.store(true, std::memory_order_release);
}

// The stubs' resolver (lazy_binding_x86_64.S) calls this with the table to bind; a failure
// leaves through the stub's caller as a MediaError. That caller may be anywhere and may
// not show it, so the first failure is told on standard error too.
extern "C" __attribute__((visibility("hidden"))) void
plontrim_lazy_bind(const LazyBindingTable* table) {
    try {
        bindLazyTable(*table);
    } catch (const MediaError& error) {
        std::lock_guard lock(table->state->binding);
        if (!table->state->failureReported) {
            table->state->failureReported = true;
            std::fprintf(stderr, "plontrim: %s\n", error.what());
        }
        throw;
    }
}
