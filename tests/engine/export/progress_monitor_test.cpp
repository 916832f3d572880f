// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/export/progress_monitor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond anything the tests wait for, so that only a report made at once is seen.
constexpr auto longInterval = std::chrono::hours(1);

// Waits until `done` holds, for at most a minute: long enough for any loaded machine,
// short of the monitor's long interval.
template <class Predicate> bool waitUntil(Predicate done) {
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

struct Report {
    double fraction;
    std::string text;
    Clock::time_point at;
};

// The readings are scripted: each report must carry the next one, in order, with the one
// text; the first is made on the caller's thread before the constructor returns, and
// nothing is reported once stop() has returned.
TEST(ProgressMonitor, ReportsEachReadingInOrderWithOneTextUntilStopped) {
    const std::vector<float> script = {0, 0.25f, 0.5f, 0.75f};
    std::mutex mutex;
    std::condition_variable heard;
    std::vector<Report> reports;
    std::vector<std::thread::id> threads;
    size_t reads = 0;
    bool stopping = false;
    {
        ProgressMonitor monitor(
            [&] {
                std::unique_lock lock(mutex);
                // Once the script is used up, the monitor's thread waits here until the
                // test has stopped it, so no reading is missed or repeated.
                heard.wait(lock, [&] { return reads < script.size() || stopping; });
                return reads < script.size() ? script[reads++] : -1.0f;
            },
            [&](std::optional<double> fraction, const std::string& text) {
                std::lock_guard lock(mutex);
                ASSERT_TRUE(fraction.has_value());
                reports.push_back({*fraction, text, Clock::now()});
                threads.push_back(std::this_thread::get_id());
                heard.notify_all();
            },
            "Copying original media…", std::chrono::milliseconds(1));
        {
            std::lock_guard lock(mutex);
            ASSERT_EQ(reports.size(), 1u) << "reported at once";
            EXPECT_EQ(threads.front(), std::this_thread::get_id());
        }
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(heard.wait_for(lock, std::chrono::minutes(1),
                                       [&] { return reports.size() == script.size(); }));
        }
        monitor.stop();
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        heard.notify_all();
    }
    // The monitor's thread has been joined: what was reported is all there is.
    std::lock_guard lock(mutex);
    ASSERT_GE(reports.size(), script.size());
    ASSERT_LE(reports.size(), script.size() + 1) << "at most the reading under way at the stop";
    for (size_t i = 0; i < script.size(); ++i) {
        EXPECT_EQ(reports[i].fraction, static_cast<double>(script[i])) << i;
        EXPECT_EQ(reports[i].text, "Copying original media…") << i;
        if (i > 0) {
            EXPECT_NE(threads[i], threads.front()) << "later reports come from the monitor";
        }
    }
}

// With an interval far longer than the test may take, a first report can only come from
// reporting at once; stopping then cuts the long wait short and nothing follows.
TEST(ProgressMonitor, ReportsAtOnceAndStoppingCutsTheWaitShort) {
    std::atomic<int> count{0};
    const Clock::time_point started = Clock::now();
    {
        ProgressMonitor monitor([] { return 0.5f; },
                                [&](std::optional<double>, const std::string&) { ++count; },
                                "Re-encoding video…", longInterval);
        EXPECT_TRUE(waitUntil([&] { return count.load() > 0; }));
    }
    EXPECT_LT(Clock::now() - started, std::chrono::minutes(2));
    const int afterStop = count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(count.load(), afterStop);
    EXPECT_EQ(afterStop, 1);
}

TEST(ProgressMonitor, FractionIsPassedOnUnclamped) {
    for (const float given : {1.5f, -0.2f}) {
        std::atomic<bool> reported{false};
        std::optional<double> seen;
        {
            ProgressMonitor monitor([given] { return given; },
                                    [&](std::optional<double> fraction, const std::string&) {
                                        if (!reported) {
                                            seen = fraction;
                                            reported = true;
                                        }
                                    },
                                    "x", longInterval);
            ASSERT_TRUE(waitUntil([&] { return reported.load(); }));
        }
        EXPECT_EQ(seen, std::optional<double>(static_cast<double>(given))) << given;
    }
}

} // namespace
