// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/timeline_preview.h"

#include "support/qt/held_operation.h"
#include "tool/tool_view_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class TimelinePreviewTest : public ::testing::Test, protected ToolFixture {
protected:
    TimelinePreview& preview = *tool.timeline();

    bool settled(int timeoutMs = 60000) {
        return QTest::qWaitFor([&] { return preview.idle(); }, timeoutMs);
    }
    int madeSlots() const {
        int made = 0;
        for (int slot = 0; slot < preview.slotCount(); ++slot)
            made += preview.slotImage(slot).isNull() ? 0 : 1;
        return made;
    }
};

TEST_F(TimelinePreviewTest, FillsTheStripMiddleFirstAndReadsTheSound) {
    ASSERT_TRUE(import({fixture("tones_steps.mp4")}));
    // 400 points of 40-point slots over 20 s: middles at 1, 3, … 19 s, each a keyframe.
    std::vector<int> arrival;
    QObject::connect(&preview, &TimelinePreview::stripChanged, [&] {
        for (int slot = 0; slot < preview.slotCount(); ++slot)
            if (!preview.slotImage(slot).isNull() &&
                std::find(arrival.begin(), arrival.end(), slot) == arrival.end())
                arrival.push_back(slot);
    });
    preview.setStripSize(400, 30, 2);
    ASSERT_EQ(preview.slotCount(), 10);
    ASSERT_TRUE(settled());
    EXPECT_EQ(madeSlots(), 10);
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(preview.slotSeconds(slot), 2 * slot + 1);
    EXPECT_EQ(preview.slotImage(0).height(), 60); // the screen's pixels
    EXPECT_EQ(arrival, (std::vector<int>{4, 5, 3, 6, 2, 7, 1, 8, 0, 9}));
    ASSERT_TRUE(preview.hasEnvelope());
    EXPECT_TRUE(preview.envelope()->complete);
    EXPECT_EQ(preview.nearestImageSeconds(8.2), 9);

    // Back at a size made before, the strip comes from the cache at once.
    preview.setStripSize(200, 30, 1);
    ASSERT_TRUE(settled());
    preview.setStripSize(400, 30, 2);
    EXPECT_TRUE(preview.idle());
    EXPECT_EQ(madeSlots(), 10);
}

TEST_F(TimelinePreviewTest, ChangingTheSelectionOrRemovingTheClipStopsItsWork) {
    ASSERT_TRUE(import({fixture("tones_steps.mp4"), fixture("clicks.mp4")}));
    preview.setStripSize(400, 30, 1);
    tool.select(id(1)); // at once, before the first strip is done
    ASSERT_TRUE(settled());
    EXPECT_EQ(madeSlots(), preview.slotCount());
    // clicks.mp4: keyframes every 1.5 s over 6 s; none of the first clip's odd seconds.
    for (int slot = 0; slot < preview.slotCount(); ++slot)
        EXPECT_EQ(std::fmod(preview.slotSeconds(slot), 1.5), 0);

    tool.remove(id(1));
    tool.remove(id(0));
    EXPECT_EQ(preview.slotCount(), 0);
    EXPECT_FALSE(preview.hasEnvelope());
    EXPECT_TRUE(preview.idle());
}

TEST_F(TimelinePreviewTest, AClipWhoseFileVanishedShowsAnEmptyStrip) {
    const fs::path folder = scratchDirectory("TimelinePreview.Vanished");
    fs::copy_file(fixture("tones_steps.mp4"), folder / "gone.mp4");
    ASSERT_TRUE(import({folder / "gone.mp4"}));
    fs::remove(folder / "gone.mp4");
    preview.setStripSize(400, 30, 1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(madeSlots(), 0);
    EXPECT_FALSE(preview.hasEnvelope());
}

TEST_F(TimelinePreviewTest, WaitsWhileAnOperationRuns) {
    ASSERT_TRUE(import({fixture("tones_steps.mp4")}));
    {
        HeldOperation exporting(workbench);
        EXPECT_TRUE(preview.paused());
        preview.setStripSize(400, 30, 1);
        QTest::qWait(300);
        EXPECT_EQ(madeSlots(), 0);
        EXPECT_FALSE(preview.idle());
    }
    EXPECT_FALSE(preview.paused());
    ASSERT_TRUE(settled());
    EXPECT_EQ(madeSlots(), 10);
}

TEST_F(TimelinePreviewTest, TheMainThreadKeepsTurningWhileAStripIsMade) {
    ASSERT_TRUE(import({fixture("tones_steps.mp4")}));
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(2);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });
    clock.start();
    ticks.start();
    preview.setStripSize(400, 30, 1);
    ASSERT_TRUE(settled());
    // Generous: the sanitizers and a shared machine slow everything; a wait on the worker
    // or a decode on this thread would still show as seconds.
    EXPECT_LT(longestGap, 250);
}

} // namespace
