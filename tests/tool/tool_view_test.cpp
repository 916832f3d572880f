// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/tool_view.h"

#include "model/time_label.h"
#include "platform/base/cancellation.h"
#include "support/qt/held_operation.h"
#include "tool/range_bar_geometry.h"
#include "tool/tool_view_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// What the preview held each time its player changed item: the item, the file access
// and whether a time observer was installed.
struct PlayerChange {
    std::optional<fs::path> item;
    std::optional<fs::path> access;
    bool observed;
    friend bool operator==(const PlayerChange&, const PlayerChange&) = default;
    friend void PrintTo(const PlayerChange& change, std::ostream* out) {
        *out << "{item " << change.item.value_or("none") << ", access "
             << change.access.value_or("none") << (change.observed ? ", observed}" : "}");
    }
};

class ToolViewTest : public ::testing::Test, protected ToolFixture {
protected:
    std::vector<PlayerChange> changes;
    QMetaObject::Connection recording;

    void SetUp() override {
        recording = QObject::connect(tool.player(), &MediaPlayer::itemChanged, [this] {
            changes.push_back(
                {tool.player()->currentItem(), tool.access(), tool.observer().has_value()});
        });
    }

    // The tool empties its preview once more as it goes, after this test's records.
    void TearDown() override { QObject::disconnect(recording); }

    void importThree() {
        ASSERT_TRUE(
            import({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4"), fixture("Clip.MOV")}));
        ASSERT_EQ(tool.project().clips.size(), 3u);
    }

    fs::path url(size_t index) const { return fs::absolute(tool.project().clips.at(index).url); }
    const TrimClip& selected() const {
        return tool.project().clips.at(*tool.project().selectedIndex());
    }
};

} // namespace

TEST_F(ToolViewTest, AFreshToolIsEmpty) {
    EXPECT_TRUE(tool.empty());
    EXPECT_EQ(tool.countText(), "0 of 3");
    EXPECT_TRUE(tool.showsAddVideos());
    EXPECT_EQ(tool.totalLengthLabel(), "0:00.00");
    EXPECT_FALSE(tool.hasSelection());
    EXPECT_FALSE(tool.shortcutsLive());
    EXPECT_FALSE(tool.player()->currentItem());
    EXPECT_EQ(tool.current(), 0);
    EXPECT_FALSE(tool.playing());
    EXPECT_FALSE(tool.marker());
    EXPECT_EQ(tool.clipList()->rowCount(), 0);
}

TEST_F(ToolViewTest, SelectionLoadsThePreviewOnlyWhenItChanges) {
    importThree();
    // The first import selects the first clip and loads it, access before the item,
    // the observer after it.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (PlayerChange{std::nullopt, std::nullopt, false}));
    EXPECT_EQ(changes[1], (PlayerChange{url(0), url(0), false}));
    EXPECT_TRUE(tool.observer());
    EXPECT_EQ(tool.access(), url(0));
    EXPECT_TRUE(tool.shortcutsLive());

    changes.clear();
    tool.select(id(0));
    EXPECT_TRUE(changes.empty()) << "the selected tile again reloads nothing";

    desktop.accessLog.clear();
    tool.select(id(2));
    EXPECT_EQ(desktop.accessLog, (std::vector<std::string>{"stop gop2_9s.mp4", "start Clip.MOV"}));
    // The previous clip's observer is gone before its item, its access after it, and only
    // then is the next clip's access taken and its item loaded.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (PlayerChange{std::nullopt, url(0), false}));
    EXPECT_EQ(changes[1], (PlayerChange{url(2), url(2), false}));
    EXPECT_TRUE(tool.observer());
    EXPECT_EQ(tool.clipList()->data(tool.clipList()->index(2), ClipListModel::SelectedRole), true);
    EXPECT_EQ(tool.clipList()->data(tool.clipList()->index(0), ClipListModel::SelectedRole), false);

    // A trim point is not a selection change.
    changes.clear();
    tool.setEnd(2, 1.0);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ToolViewTest, RemovingTheSelectedClipReleasesItBeforeTheNextLoads) {
    importThree();
    tool.select(id(1));
    const fs::path removed = url(1);
    const fs::path next = url(2);
    changes.clear();
    tool.remove(id(1));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (PlayerChange{std::nullopt, removed, false}));
    EXPECT_EQ(changes[1], (PlayerChange{next, next, false}));
    EXPECT_EQ(names(), (std::vector<std::string>{"gop2_9s.mp4", "Clip.MOV"}));

    // Removing a clip that is not selected leaves the preview alone.
    changes.clear();
    tool.remove(id(0));
    EXPECT_TRUE(changes.empty());

    tool.remove(id(0));
    EXPECT_TRUE(tool.empty());
    EXPECT_FALSE(tool.player()->currentItem());
    EXPECT_FALSE(tool.observer());
    EXPECT_FALSE(tool.access());
    EXPECT_FALSE(tool.hasSelection());
    EXPECT_FALSE(tool.shortcutsLive());
}

TEST_F(ToolViewTest, CountsAndTheClipLimitText) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    EXPECT_EQ(tool.countText(), "1 of 3");
    EXPECT_TRUE(tool.showsAddVideos());
    ASSERT_TRUE(import({fixture("gop2_9s_again.mp4")}));
    EXPECT_EQ(tool.countText(), "2 of 3");
    EXPECT_TRUE(tool.showsAddVideos());
    ASSERT_TRUE(import({fixture("Clip.MOV")}));
    EXPECT_EQ(tool.countText(), "3 of 3");
    EXPECT_FALSE(tool.showsAddVideos()) << "the note replaces the button";
    tool.remove(id(1));
    EXPECT_EQ(tool.countText(), "2 of 3");
    EXPECT_TRUE(tool.showsAddVideos());
}

TEST_F(ToolViewTest, TotalLengthAndTileTextsFollowTheTrimPoints) {
    importThree();
    // 9 s + 9 s + 2 s.
    EXPECT_EQ(tool.totalLength(), 20);
    EXPECT_EQ(tool.totalLengthLabel(), "0:20.00");
    tool.setStart(0, 4);
    tool.setEnd(0, 6);
    EXPECT_EQ(tool.totalLength(), 13);
    EXPECT_EQ(tool.totalLengthLabel(), "0:13.00");
    ClipListModel& rows = *tool.clipList();
    EXPECT_EQ(rows.data(rows.index(0), ClipListModel::LengthLabelRole), "0:02.00");
    EXPECT_EQ(rows.data(rows.index(0), ClipListModel::FileNameRole), "gop2_9s.mp4");
    EXPECT_EQ(rows.data(rows.index(2), ClipListModel::FileNameRole), "Clip.MOV");
    EXPECT_EQ(tool.startLabel(), "0:04.00");
    EXPECT_EQ(tool.endLabel(), "0:06.00");
}

TEST_F(ToolViewTest, DraggingTheFirstTileOntoTheThirdMovesItOnce) {
    importThree();
    TrimProject expected = tool.project();
    const bool expectedResult = expected.move(expected.clips[0].id, expected.clips[2].id);
    const std::vector<std::string> before = names();

    tool.beginMove(id(0));
    EXPECT_EQ(tool.moving(), tool.project().clips[0].id);
    EXPECT_EQ(tool.move(id(2)), expectedResult);
    EXPECT_FALSE(tool.moving());
    std::vector<std::string> order;
    for (const TrimClip& clip : expected.clips)
        order.push_back(clip.url.filename().string());
    EXPECT_EQ(names(), order);
    EXPECT_NE(names(), before);

    // A drop with no tile dragged (text from another application) is refused.
    const std::vector<std::string> now = names();
    EXPECT_FALSE(tool.move(id(1)));
    EXPECT_EQ(names(), now);

    // A drag that ended outside the strip keeps its clip for the next drop on a tile.
    tool.beginMove(id(2));
    EXPECT_TRUE(tool.moving());
    tool.move(id(0));
    EXPECT_FALSE(tool.moving());
}

TEST_F(ToolViewTest, MoveLeftAndRightFromTheContextMenu) {
    importThree();
    tool.offset(id(0), -1);
    EXPECT_EQ(names(), (std::vector<std::string>{"gop2_9s.mp4", "gop2_9s_again.mp4", "Clip.MOV"}));
    tool.offset(id(2), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"gop2_9s.mp4", "gop2_9s_again.mp4", "Clip.MOV"}));
    tool.offset(id(0), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"gop2_9s_again.mp4", "gop2_9s.mp4", "Clip.MOV"}));
    tool.offset(id(2), -1);
    EXPECT_EQ(names(), (std::vector<std::string>{"gop2_9s_again.mp4", "Clip.MOV", "gop2_9s.mp4"}));
}

TEST_F(ToolViewTest, NothingReactsWhileBusyOrUnderASheet) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    EXPECT_TRUE(tool.interactive());
    EXPECT_TRUE(tool.shortcutsLive());

    QSignalSpy interactive(&tool, &ToolView::interactiveChanged);
    HeldOperation held(workbench);
    EXPECT_FALSE(tool.interactive());
    EXPECT_FALSE(tool.shortcutsLive());
    EXPECT_FALSE(interactive.isEmpty());
    // Files opened meanwhile are not added, and the user is told once it ends.
    workbench.open({fixture("gop2_9s_again.mp4")});
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workbench.sheetShown(); }));
    EXPECT_EQ(workbench.sheet()->title, "PlonTrim was busy, so “gop2_9s_again.mp4” wasn’t added.");
    workbench.sheetCancel();
    EXPECT_TRUE(tool.interactive());
    EXPECT_EQ(tool.project().clips.size(), 1u);

    workbench.report("Some title", "Some detail");
    EXPECT_TRUE(tool.interactive());
    EXPECT_FALSE(tool.shortcutsLive()) << "keys never reach the tool under a sheet";
    workbench.sheetCancel();
    EXPECT_TRUE(tool.shortcutsLive());
}

TEST_F(ToolViewTest, TrimPointsSnapAndSeekThere) {
    // Keyframes every 2 s up to 8 s, the track ending at 9 s.
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    tool.setStart(0, 3.1);
    EXPECT_EQ(selected().start.seconds(), 4);
    EXPECT_EQ(tool.current(), 4) << "setting a trim point seeks to it";
    tool.setEnd(0, 6.2);
    EXPECT_EQ(selected().end.seconds(), 6);

    // "Set End" with the playhead at 1 s: the keyframe after the start closest to it.
    tool.seek(1);
    tool.setEndAtCurrent();
    EXPECT_EQ(selected().end.seconds(), 6);
    EXPECT_EQ(tool.current(), 6);
    // "Set Start" at 7 s keeps 4 and seeks the preview to it.
    tool.seek(7);
    tool.setStartAtCurrent();
    EXPECT_EQ(selected().start.seconds(), 4);
    EXPECT_EQ(tool.current(), 4);
    EXPECT_EQ(tool.startLabel(), QString::fromStdString(timeLabel(4)));

    // A request with no keyframe in its window changes nothing and does not seek.
    tool.setEnd(0, 8);
    tool.setStart(0, 6);
    tool.seek(2.5);
    tool.setEnd(0, 9); // window (4, 9]: 6 and 8 and 9 qualify; 9 is closest
    EXPECT_EQ(selected().end.seconds(), 9);
    tool.setStart(0, 0);
    tool.setEnd(0, 0);
    ASSERT_EQ(selected().start.seconds(), 0);
    EXPECT_EQ(selected().end.seconds(), 2);
    tool.setStart(5, 1); // no clip there
    EXPECT_EQ(tool.project().clips.size(), 1u);
}

TEST_F(ToolViewTest, HandleDragsSnapAndNeverScrub) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    tool.setBarWidth(200);
    const RangeBarGeometry bar{0, 9, 200};
    EXPECT_DOUBLE_EQ(tool.startX(), bar.x(0));
    EXPECT_DOUBLE_EQ(tool.endX(), bar.x(9));

    tool.dragHandle(false, bar.x(3.1));
    EXPECT_TRUE(tool.marker());
    EXPECT_EQ(selected().start.seconds(), 4);
    EXPECT_DOUBLE_EQ(tool.startX(), bar.x(4));
    EXPECT_EQ(tool.current(), 4);
    // The bar's own scrubbing is off while a handle drags.
    tool.scrub(bar.x(7.3));
    EXPECT_EQ(tool.current(), 4);
    tool.dragHandle(false, 500); // past the end: the last keyframe before the end
    EXPECT_EQ(selected().start.seconds(), 8);
    tool.endHandleDrag();
    EXPECT_FALSE(tool.marker());

    tool.dragHandle(true, 0); // the end cannot pass the start
    EXPECT_EQ(selected().end.seconds(), 9);
    tool.endHandleDrag();

    // Scrubbing goes to the exact time under the pointer and leaves the trim points.
    tool.scrub(bar.x(7.3));
    EXPECT_NEAR(tool.current(), 7.3, 1e-9);
    EXPECT_DOUBLE_EQ(tool.playheadX(), bar.x(7.3));
    EXPECT_EQ(selected().start.seconds(), 8);
    EXPECT_EQ(tool.currentLabel(), QString::fromStdString(timeLabel(tool.current())));

    // A time just past the end, as the player reports at the very end, reads as the end.
    tool.seek(9.05);
    EXPECT_EQ(tool.currentLabel(), "0:09.00");
}

TEST_F(ToolViewTest, AccessibilityAdjustsHandlesByKeyframeWithinTheirWindows) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    tool.setEnd(0, 4);
    tool.setStart(0, 2);
    tool.adjustHandle(false, 1); // 4 is the end: the start stays at 2
    EXPECT_EQ(selected().start.seconds(), 2);
    tool.adjustHandle(false, -1);
    EXPECT_EQ(selected().start.seconds(), 0);
    tool.adjustHandle(false, -1); // nothing before the first keyframe
    EXPECT_EQ(selected().start.seconds(), 0);
    tool.adjustHandle(true, 1);
    EXPECT_EQ(selected().end.seconds(), 6);
    tool.adjustHandle(true, -1);
    tool.adjustHandle(true, -1);
    EXPECT_EQ(selected().end.seconds(), 2);
    tool.adjustHandle(true, -1); // never onto the start
    EXPECT_EQ(selected().end.seconds(), 2);
}

TEST_F(ToolViewTest, AReappearingToolKeepsItsProjectWithAnEmptyPreview) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    desktop.accessLog.clear();
    tool.disappear();
    EXPECT_EQ(desktop.accessLog, (std::vector<std::string>{"stop gop2_9s.mp4"}));
    EXPECT_FALSE(tool.player()->currentItem());
    EXPECT_FALSE(tool.observer());
    EXPECT_FALSE(tool.access());
    tool.appear();
    EXPECT_EQ(tool.project().clips.size(), 1u);
    EXPECT_FALSE(tool.player()->currentItem());

    // Access refused: the clip still loads, and nothing is closed afterwards.
    ASSERT_TRUE(import({fixture("Clip.MOV")}));
    desktop.refuseAccess = true;
    desktop.accessLog.clear();
    tool.select(id(1));
    EXPECT_EQ(tool.player()->currentItem(), fs::absolute(fixture("Clip.MOV")));
    EXPECT_FALSE(tool.access());
    tool.select(id(0));
    EXPECT_EQ(desktop.accessLog, (std::vector<std::string>{"start Clip.MOV", "start gop2_9s.mp4"}));
}

TEST_F(ToolViewTest, AClipWhoseFileVanishedStillWorks) {
    const fs::path folder = scratchDirectory("tool_vanished");
    const fs::path copy = folder / "gone.mp4";
    fs::copy_file(fixture("gop2_9s.mp4"), copy);
    ASSERT_TRUE(import({copy, fixture("Clip.MOV")}));
    fs::remove(copy);
    tool.select(id(1));
    tool.select(id(0));
    tool.togglePlayback();
    tool.step(1);
    tool.setStart(0, 4.2);
    EXPECT_EQ(selected().start.seconds(), 4);
    tool.scrub(50);
    QTest::qWait(200);
    tool.remove(id(0));
    EXPECT_EQ(names(), (std::vector<std::string>{"Clip.MOV"}));
}

TEST_F(ToolViewTest, WithoutSnappingEveryControlMovesByFrames) {
    // 30 frames a second, keyframes every 2 s, the track ending at 9 s.
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    EXPECT_TRUE(tool.snapping());
    EXPECT_FALSE(selected().exact);
    QSignalSpy switched(&tool, &ToolView::snappingChanged);
    tool.setSnapping(false);
    EXPECT_EQ(switched.size(), 1);
    EXPECT_TRUE(selected().exact);
    EXPECT_EQ(tool.snapNote(), "Exact cuts re-encode only the frames around each cut.");
    const std::vector<CMTime> frames = selected().frames;
    ASSERT_EQ(frames.size(), 270u);

    // Each point is a stored frame time: the frame shown at the time asked for.
    struct Move {
        const char* what;
        std::function<void()> move;
        bool end;
        size_t frame; // frames.size(): the track end
    };
    tool.setBarWidth(200);
    const RangeBarGeometry bar{0, 9, 200};
    const Move moves[] = {
        {"Set Start", [&] { tool.setStart(0, 3.11); }, false, 93},
        {"a frame on", [&] { tool.adjustHandle(false, 1); }, false, 94},
        {"Set End", [&] { tool.setEnd(0, 6.21); }, true, 186},
        {"a frame back", [&] { tool.adjustHandle(true, -1); }, true, 185},
        {"the start handle dragged", [&] { tool.dragHandle(false, bar.x(5.01)); }, false, 150},
        {"the end handle dragged past the end", [&] { tool.dragHandle(true, 500); }, true, 270},
        {"nothing after the track end", [&] { tool.adjustHandle(true, 1); }, true, 270},
        {"the end's last frame", [&] { tool.adjustHandle(true, -1); }, true, 269},
        {"the start at the playhead",
         [&] {
             tool.seek(7.05);
             tool.setStartAtCurrent();
         },
         false, 211},
        {"never onto the end",
         [&] {
             tool.seek(8.99);
             tool.setStartAtCurrent();
         },
         false, 211},
    };
    for (const Move& row : moves) {
        row.move();
        const CMTime& point = row.end ? selected().end : selected().start;
        const CMTime& expected = row.frame < frames.size() ? frames[row.frame] : selected().last;
        EXPECT_EQ(point.value, expected.value) << row.what;
        EXPECT_EQ(point.timescale, expected.timescale) << row.what;
    }
    tool.endHandleDrag();
    tool.adjustHandle(false, -1);
    EXPECT_EQ(tool.current(), frames[210].seconds()) << "the preview shows the point set";

    // Clips added meanwhile are cut at frames too.
    ASSERT_TRUE(import({fixture("gop2_9s_again.mp4")}));
    EXPECT_TRUE(tool.project().clips[1].exact);

    // Snapping again puts each point on the keyframe nearest it within its window: the
    // start before the end, and the end after the snapped start.
    tool.setStart(0, 3.1);
    tool.setEnd(0, 3.5);
    tool.setSnapping(true);
    EXPECT_EQ(switched.size(), 2);
    EXPECT_EQ(tool.project().clips[0].start.seconds(), 2);
    EXPECT_EQ(tool.project().clips[0].end.seconds(), 4);
    for (const TrimClip& clip : tool.project().clips)
        EXPECT_FALSE(clip.exact);
    EXPECT_EQ(tool.snapNote(),
              "Cuts snap to the nearest keyframe so exports stay fast and lossless.");
    tool.setSnapping(true);
    EXPECT_EQ(switched.size(), 2) << "no change, no signal";
}
