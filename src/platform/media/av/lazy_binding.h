// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

// Shared libraries called through stubs and loaded on the first call, so that a run that
// never calls them neither maps them nor pays for their start-up. The stubs and the table
// are generated at build time (cmake/lazy_binding_stubs.cmake): each stub carries the
// function's own name and jumps through its slot; every slot first holds a resolver that
// keeps the call's argument registers, binds the whole table once and goes on to the
// function as if it had been called directly.

struct LazyFunction {
    const char* name;
    // Index of the library in LazyBindingTable::libraries that has it.
    std::size_t library;
};

struct LazyBindingState {
    std::mutex binding;
    std::atomic<bool> bound{false};
    bool failureReported = false;
};

struct LazyBindingTable {
    // By SONAME, loaded in this order.
    const char* const* libraries;
    std::size_t libraryCount;
    const LazyFunction* functions;
    std::size_t functionCount;
    // One per function, read by its stub.
    void** slots;
    LazyBindingState* state;
    // Runs once the functions are bound, before the call that bound them goes on.
    void (*afterBinding)();
};

// Loads the table's libraries and points every slot at its function, once, whichever
// thread comes first; the others wait for it. Throws MediaError, naming the library or
// the function that is missing, with every slot left on the resolver, so that a later
// call tries again. (A failure on the way through a stub is also told on standard error,
// once, since the stub's caller may not show it.)
void bindLazyTable(const LazyBindingTable& table);
