#include "engine/export/progress_monitor.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Report {
    double fraction;
    std::string text;
    Clock::time_point at;
};

TEST(ProgressMonitor, ReportsAtOnceThenEveryIntervalWithOneTextUntilStopped) {
    std::mutex mutex;
    std::vector<Report> reports;
    std::atomic<float> progress{0};
    const Clock::time_point started = Clock::now();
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
    EXPECT_LT(reports.front().at - started, std::chrono::milliseconds(50));
    EXPECT_EQ(reports.back().fraction, 0.25);
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].text, "Copying original media…");
        EXPECT_GE(reports[i].at - reports[i - 1].at, std::chrono::milliseconds(100));
    }
}

TEST(ProgressMonitor, StoppingCutsTheWaitShortAndEndsTheReports) {
    std::atomic<int> count{0};
    const Clock::time_point started = Clock::now();
    {
        ProgressMonitor monitor([] { return 0.5f; },
                                [&](std::optional<double>, const std::string&) { ++count; },
                                "Re-encoding video…", std::chrono::milliseconds(10'000));
        while (count.load() == 0)
            std::this_thread::yield();
    }
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2000));
    const int afterStop = count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(count.load(), afterStop);
    EXPECT_EQ(afterStop, 1);
}

TEST(ProgressMonitor, FractionIsPassedOnUnclamped) {
    std::atomic<double> seen{-1};
    {
        ProgressMonitor monitor([] { return 0.3f; },
                                [&](std::optional<double> fraction, const std::string&) {
                                    seen = fraction.value_or(-2);
                                },
                                "x");
        while (seen.load() == -1)
            std::this_thread::yield();
    }
    EXPECT_EQ(seen.load(), static_cast<double>(0.3f));
}

} // namespace
