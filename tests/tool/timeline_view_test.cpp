// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/timeline_preview.h"

#include "support/fixtures.h"
#include "support/qt/child_process.h"
#include "support/qt/qml_window.h"
#include "support/qt/screenshots.h"
#include "support/qt/scripted_desktop.h"
#include "tool/tool_view.h"
#include "workbench/workbench.h"

#include <QQmlProperty>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Screenshots of a run under another scene graph keep their own names.
QString backendSuffix() {
    const QString backend = qEnvironmentVariable("QT_QUICK_BACKEND");
    return backend.isEmpty() ? QString() : "_" + backend;
}

QByteArray toolWindow(int width, int height) {
    return QByteArray(R"(
import QtQuick
import QtQuick.Window
import PlonTrim

Window {
  width: )") +
           QByteArray::number(width) + "\n  height: " + QByteArray::number(height) + R"(
  color: PlonStyle.ink
  TrimToolView {
    objectName: "trimTool"
    anchors.fill: parent
    workbench: bench
  }
}
)";
}

class TimelineViewTest : public ::testing::Test {
protected:
    ScriptedDesktop desktop;
    Workbench workbench{desktop};
    std::unique_ptr<QmlWindow> view;

    void open(int width, int height) {
        view = std::make_unique<QmlWindow>(
            toolWindow(width, height),
            std::vector<std::pair<QString, QObject*>>{{"bench", &workbench}});
    }
    ToolView* tool() const {
        return qvariant_cast<ToolView*>(QQmlProperty::read(view->find("trimTool"), "tool"));
    }
    TimelinePreview* preview() const { return tool()->timeline(); }
    bool importFile(const fs::path& file) {
        workbench.open({file});
        return QTest::qWaitFor([&] { return !workbench.busy(); }, 60000);
    }
    bool stripMade(int timeoutMs = 60000) const {
        return QTest::qWaitFor(
            [&] {
                const int count = preview()->slotCount();
                for (int slot = 0; slot < count; ++slot)
                    if (preview()->slotImage(slot).isNull())
                        return false;
                return count > 0;
            },
            timeoutMs);
    }
    // The hover tip on screen (the bar and the strip have one each), or null.
    QQuickItem* shownTip() const {
        std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == "hoverTip" && item->isVisible())
                return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = search(child))
                    return found;
            return nullptr;
        };
        return search(view->window()->contentItem());
    }
    // Where an item's rectangle lies in the window.
    QRectF inWindow(const QString& name) const {
        QQuickItem* item = view->find(name);
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
};

TEST_F(TimelineViewTest, ShowsTicksPicturesAndSoundOfTheSelectedClip) {
    open(940, 690);
    ASSERT_TRUE(importFile(fixture("tones_steps.mp4")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview()->idle(); }, 60000));
    EXPECT_EQ(QQmlProperty::read(view->find("keyframeTicks"), "tickCount").toInt(), 20);
    ASSERT_TRUE(stripMade(1));
    ASSERT_TRUE(preview()->hasEnvelope());
    QTest::qWait(100);
    const QImage shot = view->window()->grabWindow();
    keepScreenshot(shot, "timeline_tones" + backendSuffix());

    // The strip's first picture is near black (0 s), its last near white (19 s).
    const QRectF strip = inWindow("filmstrip");
    const int middle = static_cast<int>(strip.center().y());
    const QColor first = shot.pixelColor(static_cast<int>(strip.left()) + 5, middle);
    const QColor last = shot.pixelColor(static_cast<int>(strip.right()) - 5, middle);
    EXPECT_LT(first.red(), 60);
    EXPECT_GT(last.red(), 160);

    // Each keyframe a light tick across the bar; the strip between them stays dark.
    const QRectF ticks = inWindow("keyframeTicks");
    const int tickRow = static_cast<int>(ticks.center().y());
    int lightRuns = 0;
    bool inRun = false;
    for (int x = static_cast<int>(ticks.left()); x < static_cast<int>(ticks.right()); ++x) {
        const bool light = shot.pixelColor(x, tickRow).blue() > 150;
        lightRuns += light && !inRun ? 1 : 0;
        inRun = light;
    }
    // The ticks under the two handles may hide.
    EXPECT_GE(lightRuns, 18);
    EXPECT_LE(lightRuns, 20);

    // The envelope stands tall at the loud tone (13 s) and is a hairline in silence (8 s).
    const QRectF sound = inWindow("waveform");
    auto lit = [&](double seconds) {
        const int x = static_cast<int>(sound.left() + sound.width() * seconds / 20);
        int count = 0;
        for (int y = static_cast<int>(sound.top()); y < static_cast<int>(sound.bottom()); ++y)
            count += shot.pixelColor(x, y).lightness() > 60 ? 1 : 0;
        return count;
    };
    EXPECT_GT(lit(13), static_cast<int>(sound.height() * 0.6));
    EXPECT_LE(lit(8), 2);

    // Trimmed to [4, 14] s, the rest of the strip is dimmed.
    tool()->setStart(0, 4);
    tool()->setEnd(0, 14);
    QTest::qWait(100);
    const QImage trimmed = view->window()->grabWindow();
    keepScreenshot(trimmed, "timeline_trimmed" + backendSuffix());
    EXPECT_LT(trimmed.pixelColor(static_cast<int>(strip.right()) - 5, middle).red(), 120);
    const int inside = static_cast<int>(strip.left() + strip.width() * 9 / 20);
    EXPECT_EQ(trimmed.pixelColor(inside, middle), shot.pixelColor(inside, middle));
}

// The strip, the sound and the ticks drawn by the software scene graph too, which reads
// each node as it joins the tree and draws no custom geometry.
TEST(TimelineViewSoftware, ShowsTicksPicturesAndSound) {
    EXPECT_TRUE(passesWithSoftwareSceneGraph(
        "TimelineViewTest.ShowsTicksPicturesAndSoundOfTheSelectedClip"));
}

TEST_F(TimelineViewTest, TheDecorationStaysOutOfTheAccessibilityTree) {
    open(940, 690);
    ASSERT_TRUE(importFile(fixture("tones_steps.mp4")));
    for (const char* name : {"timelineStrip", "filmstrip", "waveform", "keyframeTicks", "hoverTip",
                             "hoverPicture", "hoverTime"}) {
        SCOPED_TRACE(name);
        QQuickItem* item = view->find(name);
        EXPECT_TRUE(QQmlProperty(item, "Accessible.ignored", qmlContext(item)).read().toBool());
    }
    // What is drawn takes no pointer input: the bar's scrubbing gets it.
    for (const char* name : {"filmstrip", "waveform", "keyframeTicks"})
        EXPECT_FALSE(view->find(name)->isEnabled()) << name;
}

TEST_F(TimelineViewTest, HoverShowsTheNearestPictureAtOnceThenTheKeyframeUnderThePointer) {
    open(940, 690);
    ASSERT_TRUE(importFile(fixture("tones_steps.mp4")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview()->idle(); }, 60000));
    ASSERT_TRUE(stripMade(1));
    // Six slots, at 1.7, 5, 8.3, 11.7, 15 and 18.3 s: they show the keyframes at 2, 5, 8,
    // 12, 15 and 18 s, and 13 s is not made.
    preview()->setStripSize(272, 34, 1);
    ASSERT_EQ(preview()->slotCount(), 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview()->idle(); }, 60000));
    const QRectF bar = inWindow("rangeBar");
    EXPECT_EQ(shownTip(), nullptr);
    const double before = tool()->current();
    // The pointer over 13.4 s of the bar.
    const QPoint at(static_cast<int>(bar.left() + 10 + (bar.width() - 20) * 13.4 / 20),
                    static_cast<int>(bar.center().y()));
    QTest::mouseMove(view->window(), at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownTip() != nullptr; }, 2000));
    QQuickItem* picture = shownTip()->findChild<QQuickItem*>("hoverPicture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(QQmlProperty::read(picture, "shownSeconds").toDouble(), 12); // at once
    // Resting, it settles on 13 s, the keyframe nearest the pointer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QQmlProperty::read(picture, "shownSeconds").toDouble() == 13; }, 10000));
    EXPECT_EQ(QQmlProperty::read(shownTip()->findChild<QObject*>("hoverTime"), "text").toString(),
              "0:13.00");
    QTest::qWait(100);
    keepScreenshot(view->window()->grabWindow(), "timeline_hover");
    EXPECT_EQ(tool()->current(), before); // the preview stayed
}

TEST_F(TimelineViewTest, ALongClipMergesItsTicksAndFitsTheSmallestWorkspace) {
    // The workspace at its minimum, 900 × 570, less its 66-point header.
    open(900, 504);
    ASSERT_TRUE(importFile(fixture("long_2h.mp4")));
    ASSERT_EQ(tool()->project().clips.at(0).keyframes.size(), 3601u);
    const int ticks = QQmlProperty::read(view->find("keyframeTicks"), "tickCount").toInt();
    const double barWidth = view->find("rangeBar")->width();
    EXPECT_GT(ticks, barWidth / 4);
    EXPECT_LE(ticks, barWidth / 2 + 1);
    ASSERT_TRUE(stripMade());
    QTest::qWait(100);
    keepScreenshot(view->window()->grabWindow(), "timeline_two_hours");

    const QRectF window(0, 0, 900, 504);
    for (const char* name : {"trimPanel", "footer", "timelineStrip", "rangeBar"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(window.contains(inWindow(name)));
    }
    EXPECT_GT(inWindow("preview").height(), 80);
}

} // namespace
