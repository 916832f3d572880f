// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/tool_view.h"

#include "engine/trim_engine.h"
#include "support/fixtures.h"
#include "support/qt/held_operation.h"
#include "support/qt/qml_window.h"
#include "support/qt/screenshots.h"
#include "support/qt/scripted_desktop.h"
#include "tool/range_bar_geometry.h"
#include "workbench/workbench.h"

#include <QAccessible>
#include <QQmlProperty>
#include <gtest/gtest.h>

#include <semaphore>

namespace fs = std::filesystem;

namespace {

// Drives the trim tool's QML view with simulated mouse, keyboard and accessibility input, then
// checks both what the items show and what the ToolView behind them holds. One Workbench is shared
// by the tool view and the sheet view, so files opened on it become clips in the tool, and its
// reports and questions appear in the sheet. Tests usually import a file, wait until the trim
// panel shows, act on items found by objectName and read the result back. Seeking, decoding and
// sheets finish later than the call that starts them, so an action that depends on one must first
// wait for it.
const QByteArray toolWindow = R"(
import QtQuick
import QtQuick.Window
import PlonTrim

Window {
  width: 940
  height: 690
  color: PlonStyle.ink
  TrimToolView {
    objectName: "trimTool"
    anchors.fill: parent
    workbench: bench
  }
  WorkSheetView {
    objectName: "sheetView"
    workbench: bench
  }
}
)";

class TrimToolViewTest : public ::testing::Test {
protected:
    // The order of these members matters: the workbench is built from the desktop and the window
    // is given a pointer to the workbench. Destruction runs in reverse, so the QML scene goes
    // before the objects it uses.
    ScriptedDesktop desktop;
    Workbench workbench{desktop};
    QmlWindow view{toolWindow, {{"bench", &workbench}}};

    // The view supplies the ToolView, so it is read from the item's property instead of being
    // built here. The cast gives null when the property holds no ToolView, which the empty-state
    // test checks before using it.
    ToolView* tool() const {
        return qvariant_cast<ToolView*>(QQmlProperty::read(view.find("trimTool"), "tool"));
    }
    QString text(const char* name) const {
        return QQmlProperty::read(view.find(name), "text").toString();
    }
    // In Qt Quick an item counts as visible only when its parents are too, so this is also false
    // for an item inside a hidden panel.
    bool shown(const QString& name) const { return view.find(name)->isVisible(); }
    // The wait keeps the event loop running before the grab, so the scene can go on changing until
    // settleMs has passed. It can also be called in the middle of a drag, while the button is
    // still down.
    void shoot(const QString& name, int settleMs = 150) {
        QTest::qWait(settleMs);
        keepScreenshot(view.grab(), name);
    }
    // True only if the workbench goes idle within 30 s and the sheet then hides within the default
    // wait of 5 s. An import that ends with a sheet on screen therefore gives false, so tests that
    // expect a sheet call workbench.open themselves.
    bool importFiles(const std::vector<fs::path>& files) {
        workbench.open(files);
        return QTest::qWaitFor([&] { return !workbench.busy(); }, 30000) &&
               QTest::qWaitFor([&] { return !sheetVisible(); });
    }
    bool sheetVisible() const {
        return QQmlProperty::read(view.find<QObject>("sheetView"), "visible").toBool();
    }
    // Tests wait for "opened" before they send keys meant for the sheet, and for "visible" to turn
    // false before they send keys meant for the tool. Swapping the two would send keys while the
    // sheet is still on its way in or out.
    bool sheetOpened() const {
        return QQmlProperty::read(view.find<QObject>("sheetView"), "opened").toBool();
    }
    QString id(size_t index) const {
        return QString::fromStdString(tool()->project().clips.at(index).id.toString());
    }
    // Needs a selected clip, which the first import provides. The reference points into the
    // project's clips, so call this again after each action instead of keeping it across an
    // import, a move or a removal.
    const TrimClip& selected() const {
        return tool()->project().clips.at(*tool()->project().selectedIndex());
    }
    // The position is read at the time of the call and rounded to a whole pixel, so the layout has
    // to be in place before this is used.
    QPoint centreOf(const QString& name) const {
        QQuickItem* item = view.find(name);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // The point of the range bar at time t, in the window.
    QPoint barPoint(double t) const {
        QQuickItem* bar = view.find("rangeBar");
        const TrimClip& clip = selected();
        // The bar spans the whole track from first to last, not the trimmed range, so a given time
        // keeps its place on the bar when the trim points move.
        const double x =
            RangeBarGeometry{clip.first.seconds(), clip.last.seconds(), bar->width()}.x(t);
        return bar->mapToScene(QPointF(x, bar->height() / 2)).toPoint();
    }
    // A press, moves in small steps and a release, as a hand drags.
    void drag(QPoint from, QPoint to, const std::function<void()>& midway = {}) {
        QTest::mousePress(view.window(), Qt::LeftButton, {}, from);
        const int steps = 12;
        // Multiplying before dividing keeps rounding from adding up, and step 12 lands exactly on
        // the target. A drag of 120 pixels moves 10 pixels at a time, and each short wait lets the
        // view handle that move before the next one.
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(view.window(), from + (to - from) * i / steps);
            QTest::qWait(15);
        }
        // Runs with the pointer on the target and the button still down, the only moment when
        // state that exists just during a drag can be seen.
        if (midway)
            midway();
        QTest::mouseRelease(view.window(), Qt::LeftButton, {}, to);
    }
};

} // namespace

TEST_F(TrimToolViewTest, EmptyStateShowsTheDropZoneAndADisabledExport) {
    ASSERT_NE(tool(), nullptr);
    EXPECT_TRUE(shown("dropZone"));
    EXPECT_FALSE(shown("headerRow"));
    EXPECT_FALSE(shown("preview"));
    EXPECT_EQ(text("dropZoneTitle"), "Drop up to three videos here");
    EXPECT_EQ(text("dropZoneDetail"), "MP4, MOV and M4V");
    EXPECT_EQ(text("openVideosButton"), "Open Videos…");
    EXPECT_EQ(text("totalLength"), "0:00.00");
    EXPECT_FALSE(view.find("exportButton")->isEnabled());
    shoot("tool_empty");

    // Only the button opens the panel; a click on the frame does nothing.
    view.click(view.find("dropZoneDetail"));
    EXPECT_TRUE(desktop.openRequests.empty());
    // The answer is queued before the click because the scripted desktop needs it when the panel
    // is asked for. The request is checked straight after the click, while the import it starts
    // has to be waited for.
    desktop.openAnswers.push_back(std::vector<fs::path>{fixture("gop2_9s.mp4")});
    view.click(view.find("openVideosButton"));
    EXPECT_EQ(desktop.openRequests.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->project().clips.size() == 1; }, 20000));
}

TEST_F(TrimToolViewTest, TilesSelectRemoveAndShowTheClipLimit) {
    ASSERT_TRUE(importFiles({fixture("gop2_9s.mp4")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("trimPanel"); }));
    EXPECT_EQ(text("clipCount"), "1 of 3");
    EXPECT_EQ(text("clipName0"), "gop2_9s.mp4");
    EXPECT_EQ(text("clipLength0"), "0:09.00");
    EXPECT_EQ(text("markerText"), "Start 0:00.00   ·   End 0:09.00");
    EXPECT_EQ(text("snapNote"),
              "Cuts snap to the nearest keyframe so exports stay fast and lossless.");
    EXPECT_EQ(text("playButton"), "Play");
    EXPECT_EQ(text("totalLength"), "0:09.00");
    EXPECT_TRUE(view.find("exportButton")->isEnabled());
    shoot("tool_one_selected", 800);

    ASSERT_TRUE(importFiles({fixture("gop2_9s_again.mp4"), fixture("Clip.MOV")}));
    EXPECT_EQ(text("clipCount"), "3 of 3");
    EXPECT_FALSE(shown("addVideosButton"));
    EXPECT_TRUE(shown("clipLimitNote"));
    EXPECT_EQ(text("clipLimitNote"), "Remove a clip to add another");
    // 9 s and 9 s from the two longer clips and 2 s from the third make 20 s.
    EXPECT_EQ(text("totalLength"), "0:20.00");

    view.click(view.find("clipSelect2"));
    EXPECT_EQ(tool()->project().selected, tool()->project().clips[2].id);
    auto border = [&](const char* name) {
        return QQmlProperty::read(view.find(name), "border.color").value<QColor>();
    };
    // Only the opacity is compared, so the test holds whatever the accent colour is: a selected
    // tile's border is fully opaque and another tile's is fully transparent.
    EXPECT_EQ(border("clipBorder2").alpha(), 255) << "the selected tile's accent border";
    EXPECT_EQ(border("clipBorder0").alpha(), 0);
    shoot("tool_three_clips", 600);

    view.click(view.find("clipRemove1"));
    EXPECT_EQ(tool()->project().clips.size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown("addVideosButton"); }));
    EXPECT_FALSE(shown("clipLimitNote"));
}

TEST_F(TrimToolViewTest, AClipWhoseFileVanishedShowsNoPictureAndDoesNotPlay) {
    const fs::path folder = scratchDirectory("tool_view_vanished");
    const fs::path copy = folder / "gone.mp4";
    // Works on a copy because the file is deleted below, and the fixture is shared with other
    // tests.
    fs::copy_file(fixture("gop2_9s.mp4"), copy);
    ASSERT_TRUE(importFiles({fixture("Clip.MOV"), copy}));
    // Deleted only after the import, which has to read the file. The clip stays in the project and
    // the failure comes when the preview tries to load it.
    fs::remove(copy);
    QQuickItem* surface = view.find("playerSurface");
    // The darkest and brightest grey in the middle of the preview.
    const auto spread = [&] {
        const QImage shot = view.grab();
        const QPointF middle = surface->mapToScene(surface->boundingRect().center());
        int low = 255, high = 0;
        // Samples 11 columns by 11 rows, 121 points in an area 80 by 60 around the centre, so one
        // dark spot in a picture does not pass for an empty preview.
        for (int dx = -40; dx <= 40; dx += 8)
            for (int dy = -30; dy <= 30; dy += 6) {
                const int grey = qGray(shot.pixel(int(middle.x()) + dx, int(middle.y()) + dy));
                low = std::min(low, grey);
                high = std::max(high, grey);
            }
        return std::pair{low, high};
    };
    // The readable clip goes first so that there is a picture to clear. Without it, a dark preview
    // after the second selection would not show that the earlier frame was removed.
    tool()->select(id(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->player()->settled(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spread().second > 40; }, 30000))
        << "the readable clip shows its picture";

    tool()->select(id(1));
    // Every sampled point must be darker than 16. A frame left over from the clip before, which
    // had a point brighter than 40, would keep this wait from ending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spread().second < 16; }, 30000))
        << "no picture of the clip before";
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, centreOf("playButton"));
    EXPECT_FALSE(tool()->playing());
    EXPECT_EQ(text("playButton"), "Play");
}

TEST_F(TrimToolViewTest, DraggingATileOntoAnotherReorders) {
    ASSERT_TRUE(
        importFiles({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4"), fixture("Clip.MOV")}));
    // Kept by id because an index names a place in the row, and the drop changes which clip is
    // there.
    const Uuid first = tool()->project().clips[0].id;
    drag(centreOf("clipSelect0"), centreOf("clipTile2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->project().clips[0].id != first; }));
    EXPECT_FALSE(tool()->moving());
    // The clip is no longer at 0 and not at 1 either, so with three clips it must be at 2, the
    // tile it was dropped on.
    EXPECT_NE(tool()->project().clips[1].id, first);
}

// The tile's menu opens from the keyboard too, and offers only the moves there are.
TEST_F(TrimToolViewTest, TheTileMenuOpensFromTheKeyboardAndMovesTheClip) {
    ASSERT_TRUE(importFiles({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4")}));
    const Uuid first = tool()->project().clips[0].id;
    // A menu is not an item of the scene: it is found through its tile.
    const auto inTile = [&](int index, const QString& name) {
        auto* found = view.find(QString("clipTile%1").arg(index))
                          ->findChild<QObject*>(name + QString::number(index));
        // Throws because gtest's ASSERT macros return without a value and cannot be used in a
        // lambda that returns one. GoogleTest reports the exception as a failure of this test.
        if (!found)
            throw std::runtime_error("no " + name.toStdString());
        return found;
    };
    const auto opened = [&](int index) {
        return QTest::qWaitFor(
            [&] { return inTile(index, "clipMenu")->property("opened").toBool(); });
    };
    struct Case {
        int tile;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        bool leftEnabled, rightEnabled;
    };
    // With two clips each tile has one neighbour: the first can only move right and the second
    // only left. The two cases also cover both ways of asking for a context menu, the Menu key and
    // Shift+F10.
    for (const Case& c : {Case{0, Qt::NoModifier, Qt::Key_Menu, false, true},
                          Case{1, Qt::ShiftModifier, Qt::Key_F10, true, false}}) {
        SCOPED_TRACE(c.tile);
        view.find(QString("clipSelect%1").arg(c.tile))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.window(), c.key, c.modifiers);
        ASSERT_TRUE(opened(c.tile));
        EXPECT_EQ(inTile(c.tile, "clipMoveLeft")->property("enabled").toBool(), c.leftEnabled);
        EXPECT_EQ(inTile(c.tile, "clipMoveRight")->property("enabled").toBool(), c.rightEnabled);
        view.key(Qt::Key_Escape);
        // Waits until the menu is gone, since one that is still closing could take the key meant
        // for the next tile.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !inTile(c.tile, "clipMenu")->property("visible").toBool(); }));
    }

    // Enter on the item the menu offers first moves the first clip right.
    view.find("clipSelect0")->forceActiveFocus(Qt::TabFocusReason);
    view.key(Qt::Key_Menu);
    ASSERT_TRUE(opened(0));
    shoot("tool_tile_menu");
    // "Move Left" is disabled on the first tile, so the item Return activates is "Move Right", and
    // the clip ends up at index 1.
    view.key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->project().clips[1].id == first; }));
}

TEST_F(TrimToolViewTest, HandlesDragWithTheMouseAndTheBarScrubs) {
    ASSERT_TRUE(importFiles({fixture("gop2_9s.mp4")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("trimPanel"); }));
    // The drag's end points are worked out from item positions before the first press, so the
    // newly shown panel gets time to finish its layout.
    QTest::qWait(100);
    // Keyframes every 2 s; the start handle dragged to about 3.1 s lands on 4.
    bool markerMidway = false;
    // 3.1 s lies 0.9 s from the keyframe at 4 and 1.1 s from the one at 2, so the start goes to 4.
    // The marker is read before the release because it is gone once the handle is let go.
    drag(centreOf("startHandle"), barPoint(3.1), [&] {
        markerMidway = tool()->marker();
        shoot("tool_handle_dragged", 300);
    });
    EXPECT_TRUE(markerMidway);
    EXPECT_FALSE(tool()->marker());
    EXPECT_EQ(selected().start.seconds(), 4);
    EXPECT_EQ(tool()->current(), 4) << "the preview shows the trim point, not the pointer";
    EXPECT_EQ(text("markerText"), "Start 0:04.00   ·   End 0:09.00");

    // The nearest keyframe to 6.2 s is 6, which also lies after the start at 4.
    drag(centreOf("endHandle"), barPoint(6.2));
    EXPECT_EQ(selected().end.seconds(), 6);

    // A click anywhere on the bar seeks, unsnapped, and leaves the trim points.
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, barPoint(7.3));
    // The click lands on a whole pixel, so the time is not exactly 7.3: on a bar 900 pixels wide
    // one pixel is 0.01 s. It also lies past the end point at 6, which shows that seeking is not
    // held to the trimmed range.
    EXPECT_NEAR(tool()->current(), 7.3, 0.06);
    EXPECT_EQ(selected().start.seconds(), 4);
    EXPECT_EQ(selected().end.seconds(), 6);
    EXPECT_EQ(text("currentTime"), tool()->currentLabel());
}

TEST_F(TrimToolViewTest, KeysPlayStepAndSetTrimPoints) {
    ASSERT_TRUE(importFiles({fixture("gop2_9s.mp4")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("trimPanel"); }));
    tool()->seek(4.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool()->player()->seeking(); }));
    // With the playhead at 4.5 s the keyframe at 4 is 0.5 s away and the one at 6 is 1.5 s away.
    // The next key works the same way: 6.9 s is nearer 6 than 8.
    view.key(Qt::Key_I);
    EXPECT_EQ(selected().start.seconds(), 4);
    tool()->seek(6.9);
    view.key(Qt::Key_O);
    EXPECT_EQ(selected().end.seconds(), 6);

    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(tool()->current() - 6) < 1e-3; }));
    // Setting the end also seeks to it. The player has to finish that seek before the step, or the
    // step would not start from a known frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->player()->settled(); }));
    view.key(Qt::Key_Left);
    // A step back decodes from the keyframe before: seconds on a loaded machine.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return std::abs(tool()->current() - (6 - 1.0 / 30)) < 2e-3; }, 30000))
        << tool()->current();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->player()->settled(); }, 30000));
    view.key(Qt::Key_Right);
    // A frame lasts about 0.033 s here, so a tolerance of 0.002 s cannot accept a neighbouring
    // frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(tool()->current() - 6) < 2e-3; }, 30000))
        << tool()->current();

    view.key(Qt::Key_Space);
    EXPECT_TRUE(tool()->playing());
    EXPECT_EQ(text("playButton"), "Pause");
    view.key(Qt::Key_Space);
    EXPECT_FALSE(tool()->playing());
    EXPECT_EQ(text("playButton"), "Play");
}

TEST_F(TrimToolViewTest, ShortcutsDoNothingUnderASheetOrWhileBusy) {
    ASSERT_TRUE(importFiles({fixture("gop2_9s.mp4")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("trimPanel"); }));
    tool()->seek(4.5);
    workbench.report("Some clips couldn’t be opened", "notes.txt: Unsupported file.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpened(); }));
    for (Qt::Key key : {Qt::Key_I, Qt::Key_O, Qt::Key_Space, Qt::Key_Left, Qt::Key_Right})
        view.key(key);
    // A wait for something that must not happen has no condition to watch, so this leaves a fixed
    // time for a late reaction to show before the state is checked.
    QTest::qWait(100);
    EXPECT_EQ(selected().start.seconds(), 0);
    EXPECT_EQ(selected().end.seconds(), 9);
    EXPECT_FALSE(tool()->playing());
    EXPECT_NEAR(tool()->current(), 4.5, 1e-3);
    view.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetVisible(); }));

    // While an operation runs the tool is disabled: no click, no key.
    HeldOperation held(workbench);
    EXPECT_FALSE(view.find("toolStack")->isEnabled());
    view.key(Qt::Key_I);
    view.key(Qt::Key_Space);
    EXPECT_EQ(selected().start.seconds(), 0);
    EXPECT_FALSE(tool()->playing());
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workbench.busy(); }));
    EXPECT_TRUE(view.find("toolStack")->isEnabled());
    EXPECT_TRUE(tool()->shortcutsLive());
    EXPECT_NEAR(tool()->current(), 4.5, 1e-3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetVisible(); }));
    view.key(Qt::Key_I);
    // The same key that did nothing twice now works from the same playhead, so the earlier checks
    // did not pass merely because the key had no effect.
    EXPECT_EQ(selected().start.seconds(), 4);
}

// The sheets of the flows, for people to look at.
TEST_F(TrimToolViewTest, FlowSheets) {
    // Starts at zero, so inspecting the second file blocks until the test releases it. This holds
    // the import at a known point for the screenshot, and the 20 s limit on the wait lets the
    // import go on even if no release comes.
    std::binary_semaphore second{0};
    tool()->setInspectFile([&](const fs::path& url, const std::stop_token& stop) {
        if (url.filename() == "gop2_9s_again.mp4")
            second.try_acquire_for(std::chrono::seconds(20));
        return TrimEngine::inspect(url, stop);
    });
    workbench.open({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4"), fixture("size640.mp4")});
    // The message names the file being inspected, so this shows that the first file is done and
    // the second is being held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workbench.message() == "gop2_9s_again.mp4"; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpened(); }));
    shoot("tool_import_sheet", 300);
    second.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workbench.busy() && !sheetVisible(); }, 20000));
    ASSERT_EQ(tool()->project().clips.size(), 3u);

    // Three clips are already in the project, so a fourth file brings up the limit sheet and is
    // not added.
    workbench.open({fixture("Clip.MOV")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpened(); }));
    EXPECT_EQ(workbench.sheet()->title, "Clip limit");
    shoot("tool_clip_limit", 300);
    view.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetVisible(); }));

    view.click(view.find("exportButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpened(); }));
    EXPECT_EQ(workbench.sheet()->title, "These clips use different settings");
    shoot("tool_incompatible_question", 300);
    view.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetVisible(); }));

    // The question about different settings came with the third clip, so removing it lets the
    // export of the other two go straight to the save panel.
    view.click(view.find("clipRemove2"));
    const fs::path out = scratchDirectory("tool_flow_sheets");
    desktop.saveAnswers.push_back(out / "gop2_9s Joined.mp4");
    view.click(view.find("exportButton"));
    // The sheet is tested first because it may be null while none is up. The title matters because
    // other sheets can show while the export runs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return workbench.sheet() && workbench.sheet()->title == "Video saved"; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpened(); }));
    shoot("tool_video_saved", 300);
    view.key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.revealed.empty(); }));
    EXPECT_EQ(desktop.revealed.front(), out / "gop2_9s Joined.mp4");
}

namespace {

// Whether the item keyboard focus is on draws its ring.
bool ringShown(QQuickItem* item) {
    // Looks at direct children only, and an item with no child named "focusRing" counts as showing
    // no ring.
    for (QQuickItem* child : item->childItems())
        if (child->objectName() == "focusRing")
            return child->isVisible();
    return false;
}

// Empty when nothing has focus, and also when the focused item has no objectName, so an unnamed
// stop in the tab order shows up as a blank entry in the comparison.
QString focusedName(const QmlWindow& view) {
    QQuickItem* item = view.window()->activeFocusItem();
    return item ? item->objectName() : QString();
}

} // namespace

TEST_F(TrimToolViewTest, TabGoesThroughEveryControlInReadingOrderWithTheRing) {
    ASSERT_TRUE(importFiles({fixture("gop2_9s.mp4")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("trimPanel"); }));
    const QStringList order{"addVideosButton", "clipSelect0",         "clipRemove0",
                            "rangeBar",        "startHandle",         "endHandle",
                            "playButton",      "previousFrameButton", "nextFrameButton",
                            "setStartButton",  "setEndButton",        "snapSwitch",
                            "exportButton"};
    QStringList forward;
    // Tab is pressed exactly as many times as there are names, so an extra, missing or swapped
    // stop shifts the list and fails the comparison below.
    for (qsizetype i = 0; i < order.size(); ++i) {
        view.key(Qt::Key_Tab);
        forward << focusedName(view);
        EXPECT_TRUE(ringShown(view.window()->activeFocusItem())) << forward.back().toStdString();
        if (forward.back() == "playButton")
            shoot("focus_ring_button", 50);
        if (forward.back() == "rangeBar")
            shoot("focus_ring_range_bar", 50);
    }
    EXPECT_EQ(forward, order);
    // Shift+Tab walks back the same way; the ring moves along.
    QTest::keyClick(view.window(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(view), "snapSwitch");
    EXPECT_FALSE(ringShown(view.find("exportButton")));
    EXPECT_TRUE(ringShown(view.find("snapSwitch")));

    // A click moves focus without the ring.
    view.click(view.find("previousFrameButton"));
    EXPECT_EQ(focusedName(view), "previousFrameButton");
    EXPECT_FALSE(ringShown(view.find("previousFrameButton")));
}

TEST_F(TrimToolViewTest, KeysPressTheButtonTabReachedOtherwiseTheToolsShortcuts) {
    ASSERT_TRUE(importFiles({fixture("gop2_9s.mp4")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("trimPanel"); }));
    tool()->seek(4.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->player()->settled(); }, 30000));
    const auto tabTo = [&](const QString& name) {
        // The limit of 20 is more than the 13 stops in the tab order, so a full round fits, and a
        // name that is never reached ends in a failure instead of an endless loop. The ASSERT
        // inside leaves only this lambda, not the test.
        for (int i = 0; i < 20 && focusedName(view) != name; ++i)
            view.key(Qt::Key_Tab);
        ASSERT_EQ(focusedName(view), name);
    };

    // Return on the ringed "Set Start" sets the start; Space on the ringed "Next Frame"
    // steps once and does not play.
    tabTo("setStartButton");
    view.key(Qt::Key_Return);
    EXPECT_EQ(selected().start.seconds(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->player()->settled(); }, 30000));
    tabTo("nextFrameButton");
    view.key(Qt::Key_Space);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return std::abs(tool()->current() - (4 + 1.0 / 30)) < 2e-3; }, 30000))
        << tool()->current();
    // Space is also the playback shortcut, so this checks that the key press went to the button
    // alone.
    EXPECT_FALSE(tool()->playing());

    // A focused handle moves to the next and previous keyframe; the bar steps a frame.
    tabTo("endHandle");
    view.key(Qt::Key_Left);
    // The end was at 9, the end of the track, and the keyframe before that is at 8.
    EXPECT_EQ(selected().end.seconds(), 8);
    view.key(Qt::Key_Right);
    EXPECT_EQ(selected().end.seconds(), 9);
    tabTo("startHandle");
    view.key(Qt::Key_Right);
    // The start was at 4, so one keyframe on is 6, still before the end at 9.
    EXPECT_EQ(selected().start.seconds(), 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->player()->settled(); }, 30000));
    QTest::keyClick(view.window(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedName(view), "rangeBar");
    view.key(Qt::Key_Right);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return std::abs(tool()->current() - (6 + 1.0 / 30)) < 2e-3; }, 30000))
        << tool()->current();
    EXPECT_EQ(selected().start.seconds(), 6);

    // Focus a click put on a button leaves Space to playback.
    view.click(view.find("setEndButton"));
    ASSERT_EQ(focusedName(view), "setEndButton");
    // The playhead would give a different end if Space pressed the button, so the value is kept to
    // show that it did not.
    const double end = selected().end.seconds();
    view.key(Qt::Key_Space);
    EXPECT_TRUE(tool()->playing());
    view.key(Qt::Key_Space);
    EXPECT_FALSE(tool()->playing());
    EXPECT_EQ(selected().end.seconds(), end);
}

TEST_F(TrimToolViewTest, AScreenReaderHearsTheTrueStateRangesAndOnePress) {
    // Turned on by hand because no screen reader is attached during a test to ask Qt for it.
    QAccessible::setActive(true);
    const auto node = [&](const char* name) {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(view.find(name));
        if (!found)
            throw std::runtime_error(std::string("nothing accessible for ") + name);
        return found;
    };
    const auto press = [&](const char* name) {
        // Goes through the interface assistive software uses, so neither the pointer nor keyboard
        // focus plays a part.
        node(name)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };

    // The empty tool's Export is disabled, takes no focus and ignores the press.
    EXPECT_TRUE(node("exportButton")->state().disabled);
    EXPECT_FALSE(node("exportButton")->state().focusable);
    // The action must be listed once only, so that a client offering every action does not show
    // two presses for one button.
    EXPECT_EQ(node("exportButton")->actionInterface()->actionNames().count("Press"), 1);
    press("exportButton");
    QTest::qWait(50);
    EXPECT_FALSE(workbench.sheet());
    EXPECT_FALSE(node("openVideosButton")->state().disabled);

    ASSERT_TRUE(importFiles({fixture("gop2_9s.mp4")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("trimPanel"); }));
    EXPECT_FALSE(node("exportButton")->state().disabled);
    tool()->seek(4.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool()->player()->settled(); }, 30000));

    // The bar and the handles read their value within the clip's 0 to 9 s, with labels.
    struct Range {
        const char* name;
        double value;
        QString text;
    };
    for (const Range& row : {Range{"rangeBar", 4.5, "0:04.50"}, Range{"startHandle", 0, "0:00.00"},
                             Range{"endHandle", 9, "0:09.00"}}) {
        SCOPED_TRACE(row.name);
        QAccessibleValueInterface* value = node(row.name)->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_NEAR(value->currentValue().toDouble(), row.value, 1e-3);
        // The limits are those of the clip, not the trim points, so they are the same for the bar
        // and both handles.
        EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0);
        EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 9);
        EXPECT_EQ(node(row.name)->text(QAccessible::Value), row.text);
    }

    // The press acts as a click does, and while the tool is busy every control says it is
    // disabled and ignores it.
    press("setStartButton");
    EXPECT_EQ(selected().start.seconds(), 4);
    HeldOperation held(workbench);
    for (const char* name : {"playButton", "setEndButton", "exportButton", "clipRemove0"})
        EXPECT_TRUE(node(name)->state().disabled) << name;
    press("clipRemove0");
    press("playButton");
    QTest::qWait(50);
    // Removing the clip and starting playback would each leave a visible change, so both ignored
    // presses can be checked at once.
    EXPECT_EQ(tool()->project().clips.size(), 1u);
    EXPECT_FALSE(tool()->playing());
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workbench.busy(); }));
    EXPECT_FALSE(node("playButton")->state().disabled);
}

TEST_F(TrimToolViewTest, AVeryLongNameStaysInsideItsTile) {
    const fs::path folder = scratchDirectory("tool_long_name");
    // 196 letters and the four characters of the extension make a name of 200, long enough to need
    // cutting but within the 255 that common file systems allow.
    const fs::path clip = folder / (std::string(196, 'L') + ".mp4");
    // Creating the link fails if the name already exists, so one left by an earlier run is removed
    // first. Removing a missing file is no error.
    fs::remove(clip);
    fs::create_hard_link(fixture("gop2_9s.mp4"), clip);
    ASSERT_TRUE(importFiles({clip, fixture("Clip.MOV")}));
    QQuickItem* name = view.find("clipName0");
    QQuickItem* tile = view.find("clipTile0");
    EXPECT_TRUE(QQmlProperty::read(name, "truncated").toBool());
    // The label and the tile have different parents, so their right edges are compared in scene
    // coordinates.
    EXPECT_LE(name->mapToScene(QPointF(name->width(), 0)).x(),
              tile->mapToScene(QPointF(tile->width(), 0)).x());
    EXPECT_LE(view.find("clipTile1")->mapToScene(QPointF(view.find("clipTile1")->width(), 0)).x(),
              view.window()->width());
    // The label is cut short, but the tile's button still carries the whole name as its text.
    EXPECT_EQ(text("clipSelect0"), QString::fromStdString(clip.filename().string()));
    shoot("tool_long_name");
}

TEST_F(TrimToolViewTest, TheSnapSwitchFlipsByClickKeyAndScreenReader) {
    QAccessible::setActive(true);
    ASSERT_TRUE(importFiles({fixture("gop2_9s.mp4")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("trimPanel"); }));
    QQuickItem* snap = view.find("snapSwitch");
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(snap);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), "Snap to keyframes");
    EXPECT_EQ(node->role(), QAccessible::CheckBox);
    // Each call checks that the switch, its accessible state and the note all agree with the tool
    // before it returns the tool's value, so using it for a plain true or false also tests that
    // they match.
    const auto on = [&] {
        EXPECT_EQ(QQmlProperty::read(snap, "checked").toBool(), tool()->snapping());
        EXPECT_TRUE(node->state().checkable);
        EXPECT_EQ(node->state().checked, tool()->snapping()) << "the screen reader hears it";
        EXPECT_EQ(text("snapNote"), tool()->snapNote());
        return tool()->snapping();
    };
    EXPECT_TRUE(on());
    EXPECT_EQ(text("snapNote"),
              "Cuts snap to the nearest keyframe so exports stay fast and lossless.");
    shoot("tool_snap_on");

    // A click; the tool's state follows, and the switch follows the tool.
    view.click(snap);
    EXPECT_FALSE(on());
    EXPECT_EQ(text("snapNote"), "Exact cuts re-encode only the frames around each cut.");
    // 1.04 s times 30 is 31.2, so frame 31 is showing, and it starts at 31 / 30 = 1.033 s, which
    // the label gives as 0:01.03.
    tool()->setStart(0, 1.04); // frame 31, between keyframes
    EXPECT_EQ(text("markerText"), "Start 0:01.03   ·   End 0:09.00");
    shoot("tool_snap_off", 600);
    // Focus a click left, without the ring, leaves Space to playback.
    EXPECT_FALSE(ringShown(snap));
    view.key(Qt::Key_Space);
    EXPECT_TRUE(tool()->playing());
    EXPECT_FALSE(on());
    view.key(Qt::Key_Space);
    EXPECT_FALSE(tool()->playing());
    tool()->setSnapping(true);
    EXPECT_TRUE(on());

    // Each accessibility action the switch offers flips it once.
    const QStringList actions = node->actionInterface()->actionNames();
    EXPECT_TRUE(actions.contains(QAccessibleActionInterface::toggleAction()))
        << actions.join(",").toStdString();
    for (const QString& action : actions) {
        // Setting focus is an action of the switch too, but it does not change its state.
        if (action == QAccessibleActionInterface::setFocusAction())
            continue;
        SCOPED_TRACE(action.toStdString());
        // Read anew for each action, since the number of actions offered is not fixed and each one
        // leaves the switch the other way round.
        const bool before = tool()->snapping();
        node->actionInterface()->doAction(action);
        EXPECT_EQ(on(), !before);
    }

    // Space flips the switch Tab reached, once per press, and plays nothing.
    tool()->setSnapping(true);
    // Focus is already on the switch, so without this press the loop would end at once and the
    // ring would be missing. Going all the way round makes Tab the way it was reached.
    view.key(Qt::Key_Tab); // the click gave it focus, without the ring
    for (int i = 0; i < 20 && focusedName(view) != "snapSwitch"; ++i)
        view.key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(view), "snapSwitch");
    EXPECT_TRUE(ringShown(snap));
    shoot("focus_ring_switch", 50);
    view.key(Qt::Key_Space);
    EXPECT_FALSE(on());
    EXPECT_FALSE(tool()->playing());
    view.key(Qt::Key_Space);
    EXPECT_TRUE(on());
    view.key(Qt::Key_Return);
    EXPECT_FALSE(on());

    // While work runs it is disabled and says so.
    HeldOperation held(workbench);
    EXPECT_TRUE(node->state().disabled);
    node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    view.click(snap);
    // Return left snapping off, so if either the action or the click had got through, it would now
    // be on.
    EXPECT_FALSE(tool()->snapping());
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workbench.busy(); }));
}

TEST_F(TrimToolViewTest, AClipWhoseFrameCutsCannotBeKeptIsNamedBeforeThePanel) {
    ASSERT_TRUE(importFiles({fixture("hevc.mov")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("trimPanel"); }));
    view.click(view.find("snapSwitch"));
    ASSERT_FALSE(tool()->snapping());
    tool()->setStart(0, 0.51);
    view.click(view.find("exportButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpened(); }));
    EXPECT_EQ(text("sheetTitle"),
              "Exact cuts aren’t possible for “hevc.mov”, so its cuts snap to keyframes.");
    // The sheet must come first: the user learns that the cuts will move before being asked where
    // to save.
    EXPECT_TRUE(desktop.saveRequests.empty());
    shoot("tool_exact_cuts_refused", 300);

    // "Done" (Escape) lets the export go on, to the save panel.
    desktop.saveAnswers.push_back(std::nullopt);
    // The queued answer is empty, as when the user closes the save panel, so the request and its
    // proposed name can be checked without choosing a place to save.
    view.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.saveRequests.empty(); }));
    EXPECT_EQ(desktop.saveRequests.front().proposedName, "hevc Trimmed.mov");
}
