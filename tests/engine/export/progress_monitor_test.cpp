#include "engine/export/progress_monitor.h"

#include <atomic>
#include <chrono>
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

TEST(ProgressMonitor, ReportsEveryIntervalWithOneTextUntilStopped) {
    std::mutex mutex;
    std::vector<Report> reports;
    std::atomic<float> progress{0};
    {
        ProgressMonitor monitor([&] { return progress.load(); },
                                [&](std::optional<double> fraction, const std::string& text) {
                                    std::lock_guard lock(mutex);
                                    ASSERT_TRUE(fraction.has_value());
                                    reports.push_back({*fraction, text, Clock::now()});
                                },
                                "Copying original media…");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        progress = 0.25f;
        std::this_thread::sleep_for(std::chrono::milliseconds(330));
        monitor.stop();
    }
    std::lock_guard lock(mutex);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().fraction, 0.0);
    EXPECT_EQ(reports.back().fraction, 0.25);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].text, "Copying original media…");
        if (i > 0) {
            EXPECT_GE(reports[i].at - reports[i - 1].at, std::chrono::milliseconds(100));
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
