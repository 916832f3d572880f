// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/lazy_binding.h"

#include "lazy_probe.h"
#include "platform/media/av/media_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The stubs of the probe library and of one that is not there, written at build time.
extern "C" {
// Tests calls into a shared library that is loaded on first use. Each probe function is called
// through a slot that starts out pointing at the resolver; the first call binds the whole table,
// runs the hook that counts bindings, and still has to deliver its own arguments and result. The
// tests put the slots back to the resolver, call, and compare the count before and after. The last
// two cover failures: a library that is absent, and a hand-made table with one function that
// cannot be found.
__attribute__((visibility("hidden"))) extern const LazyBindingTable lazy_probe_table;
__attribute__((visibility("hidden"))) extern void* lazy_probe_slots[];
__attribute__((visibility("hidden"))) void lazy_probe_resolve();
}

namespace {
// Atomic because the hook runs on whichever thread happens to bind the table.
std::atomic<int> probeBindings{0};
}

// The probe table's hook after binding.
void lazyProbeBound() {
    // The hook stands outside the unnamed namespaces, so it has external linkage and other object
    // files can refer to it.
    ++probeBindings;
}

namespace {

using testing::HasSubstr;

// Points every slot at the resolver again, as before the first call.
void unbindProbe() {
    // The slots are plain pointers written without a lock, so this may run only while no other
    // thread is calling the probe.
    for (std::size_t i = 0; i < lazy_probe_table.functionCount; ++i)
        lazy_probe_slots[i] = reinterpret_cast<void*>(&lazy_probe_resolve);
    lazy_probe_table.state->bound.store(false);
}

struct ProbeCall {
    const char* name;
    // Runs twice per case, once through the resolver and once bound, so it must not depend on
    // state left by an earlier run.
    std::function<void()> callAndCheck;
};

const std::vector<ProbeCall> probeCalls = {
    {"integers of every width, two on the stack",
     [] {
         // 1LL << 40 would lose its only set bit if cut to 32 bits, and 65535 would turn into -1
         // if sign-extended from 16.
         EXPECT_EQ(probe_integers(1, -2, 65535, 1LL << 40, -5, 6, 7, -8),
                   probeFold({1, -2, 65535, 1LL << 40, -5, 6, 7, -8}));
     }},
    {"a pointer",
     [] {
         const char* text = "plontrim";
         EXPECT_EQ(probe_pointer(text, 4), text + 4);
     }},
    {"nine doubles, one on the stack, then an integer",
     [] {
         // Each double has its own weight, so a swap shows: the sum is 168.5 + 74.25 = 242.75, and
         // times -2 it gives -485.5.
         EXPECT_DOUBLE_EQ(probe_doubles(0.5, 1, 2, 3, 4, 5, 6, 7, 8.25, -2),
                          (0.5 + 2 + 6 + 12 + 20 + 30 + 42 + 56 + 9 * 8.25) * -2);
     }},
    {"a small struct in registers beside a float",
     [] {
         // The library returns {4 * 2, 3}, so both the order of the members and the float matter.
         const ProbePair swapped = probe_pair({3, 4}, 2.0f);
         EXPECT_EQ(swapped.first, 8);
         EXPECT_EQ(swapped.second, 3);
     }},
    {"a variadic call with doubles",
     [] {
         char out[64] = {};
         const int written = probe_format(out, sizeof out, "%d %s %.2f %.1f %ld", 7, "clip", 1.25,
                                          -2.5, 123456789012L);
         EXPECT_STREQ(out, "7 clip 1.25 -2.5 123456789012");
         EXPECT_EQ(written, static_cast<int>(std::strlen(out)));
     }},
};

TEST(LazyBinding, EachKindOfCallArrivesWholeThroughTheResolverAndOnceBound) {
    for (const ProbeCall& call : probeCalls) {
        SCOPED_TRACE(call.name);
        unbindProbe();
        // Only the difference counts, since the counter keeps growing across cases and tests.
        const int bindings = probeBindings;
        call.callAndCheck(); // binds the table on the way
        EXPECT_TRUE(lazy_probe_table.state->bound);
        EXPECT_EQ(probeBindings, bindings + 1);
        EXPECT_NE(lazy_probe_slots[0], reinterpret_cast<void*>(&lazy_probe_resolve));
        call.callAndCheck(); // straight through the bound slot
        EXPECT_EQ(probeBindings, bindings + 1);
    }
}

TEST(LazyBinding, ThreadsCallingFirstAtOnceBindTheTableOnce) {
    unbindProbe();
    const int bindings = probeBindings;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Holds the threads back until all have been started, so that their first calls are
            // likely to meet in the resolver.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 200; ++i) {
                // Only the first double is nonzero and its weight is 1, so the result is the scale
                // t itself.
                if (probe_doubles(1, 0, 0, 0, 0, 0, 0, 0, 0, t) != t)
                    ++wrong;
                // t and i differ between calls and travel in the last two places, the ones on the
                // stack, so a mix-up between threads would show.
                if (probe_integers(0, 0, 0, 0, 0, 0, t, i) != probeFold({0, 0, 0, 0, 0, 0, t, i}))
                    ++wrong;
            }
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(probeBindings, bindings + 1);
}

TEST(LazyBinding, AMissingLibraryFailsEachCallWithItsNameAndNothingElse) {
    // The second attempt shows that a failed load leaves nothing behind that changes the next
    // call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            probe_absent(1);
            ADD_FAILURE() << "a call into a missing library returned";
        } catch (const MediaError& error) {
            EXPECT_THAT(error.what(),
                        HasSubstr("Couldn’t load the media library libplontrim-absent.so.1"));
        }
    }
}

TEST(LazyBinding, AFunctionMissingFromItsLibraryBindsNoneOfTheTable) {
    const char* libraries[] = {PLONTRIM_LAZY_PROBE};
    const LazyFunction functions[] = {{"probe_integers", 0}, {"probe_vanished", 0}};
    int unbound = 0;
    // The address of a local serves as a marker: a write to either slot would replace it.
    void* slots[] = {&unbound, &unbound};
    LazyBindingState state;
    const LazyBindingTable table{libraries, 1, functions, 2, slots, &state, nullptr};
    try {
        bindLazyTable(table);
        ADD_FAILURE() << "a table with a missing function was bound";
    } catch (const MediaError& error) {
        EXPECT_THAT(error.what(), HasSubstr("has no function probe_vanished"));
        EXPECT_THAT(error.what(), HasSubstr("lazy_probe"));
    }
    // probe_integers does exist in the library, yet its slot must stay untouched too: the names
    // are all looked up before anything is stored.
    EXPECT_EQ(slots[0], &unbound);
    EXPECT_EQ(slots[1], &unbound);
    EXPECT_FALSE(state.bound);
}

} // namespace
