// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/workbench.h"

#include "platform/base/cancellation.h"
#include "support/qt/qml_window.h"
#include "support/qt/screenshots.h"
#include "support/qt/scripted_desktop.h"

#include <QAccessible>
#include <QQmlProperty>
#include <gtest/gtest.h>

#include <semaphore>

namespace {

// The name `bench` is not defined in this text: it resolves to the Workbench that the fixture
// passes in when it builds the window. The objectName `sheetView` is the one sheet() searches for,
// so the two must stay the same.
const QByteArray sheetWindow = R"(
import QtQuick
import QtQuick.Window
import PlonTrim

Window {
  width: 760
  height: 460
  color: "#0a0b0e"
  Text {
    anchors.centerIn: parent
    text: "Workspace content under the sheet"
    color: "#a6adbf"
    font.pixelSize: 22
  }
  WorkSheetView {
    objectName: "sheetView"
    workbench: bench
  }
}
)";

// Puts a real Workbench behind a real QML sheet, so a test can drive either side and check the
// other. The members are built in declaration order and destroyed in reverse: the workbench needs
// the desktop, and the window reads the workbench, so the window must come last here and go first
// at the end.
class WorkSheetViewTest : public ::testing::Test {
protected:
    ScriptedDesktop desktop;
    Workbench workbench{desktop};
    QmlWindow view{sheetWindow, {{"bench", &workbench}}};

    QObject* sheet() const { return view.window()->findChild<QObject*>("sheetView"); }
    // Meant for polling with qWaitFor: it returns false at once while the sheet is not open, and
    // spends the extra wait only when it is.
    bool sheetOpen() const {
        // Shown, done sliding in, and laid out.
        if (!QQmlProperty::read(sheet(), "opened").toBool())
            return false;
        QTest::qWait(50);
        return true;
    }
    // Reads `visible` rather than negating `opened`, so a sheet that is partly on its way counts
    // as neither open nor gone. Tests therefore wait for one of the two states and never infer one
    // from the other.
    bool sheetGone() const { return !QQmlProperty::read(sheet(), "visible").toBool(); }
    QString text(const char* name) const {
        return QQmlProperty::read(view.find(name), "text").toString();
    }
    bool shown(const char* name) const { return view.find(name)->isVisible(); }

    // The short wait runs the event loop, so that the latest property changes are drawn before the
    // window is grabbed.
    void shoot(const QString& name) {
        QTest::qWait(50);
        keepScreenshot(view.grab(), name);
    }
};

// Holds an operation until the test opens it; never longer than a test may take.
struct Gate {
    // Starts closed and holds up to two permits, so an open() that comes before its wait() is not
    // lost, and work with two waits needs two opens.
    std::counting_semaphore<2> gate{0};
    // The result of the timed wait is dropped: after ten seconds the work goes on as if the gate
    // had been opened, rather than blocking its thread for good.
    void wait() { gate.try_acquire_for(std::chrono::seconds(10)); }
    void open() { gate.release(); }
};

} // namespace

TEST_F(WorkSheetViewTest, WorkingSheetShowsProgressAndEscapeOnlyRequestsCancel) {
    Gate gate;
    // Atomic because the work writes it on its own thread while the test polls it here.
    std::atomic<bool> stopSeen = false;
    // The work hands its progress callback over to this thread, which reports through it.
    std::function<void(std::optional<double>, std::string)> report;
    // Set only after `report` has been assigned. The test waits for this flag before it touches
    // `report`, which is what makes the plain std::function usable from both threads.
    std::atomic<bool> reportHandedOver = false;
    workbench.perform(
        "Exporting video",
        [&](std::stop_token stop, const ProgressCallback& progress) {
            report = progress;
            reportHandedOver = true;
            // Holds the operation in its first state while the test looks at the sheet and sends
            // progress and Escape.
            gate.wait();
            if (stop.stop_requested())
                stopSeen = true;
            // A second stop after the cancel request has been seen: the operation is still running
            // here, which lets the test check that the sheet stays up meanwhile.
            gate.wait();
            throwIfCancelled(stop);
        },
        [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }));
    EXPECT_EQ(text("sheetTitle"), "Exporting video");
    // Nothing has been reported yet, so the placeholder status stands and the bar has no fraction
    // to show.
    EXPECT_EQ(text("sheetStatus"), "Preparing…");
    QQuickItem* bar = view.find("sheetProgress");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(QQmlProperty::read(bar, "indeterminate").toBool());
    EXPECT_FALSE(shown("sheetDetail"));
    EXPECT_FALSE(shown("sheetActionButton"));
    EXPECT_EQ(text("sheetCancelButton"), "Cancel");
    shoot("sheet_working_indeterminate");

    ASSERT_TRUE(QTest::qWaitFor([&] { return reportHandedOver.load(); }));
    // The work is parked at the gate, so nothing competes with this report. Having a fraction,
    // 0.4, switches the bar from indeterminate to a definite value.
    report(0.4, "Copying original media…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("sheetStatus") == "Copying original media…"; }));
    EXPECT_FALSE(QQmlProperty::read(bar, "indeterminate").toBool());
    EXPECT_DOUBLE_EQ(QQmlProperty::read(bar, "value").toDouble(), 0.4);
    shoot("sheet_working_fraction");

    // Escape has to come before the gate opens, because the work looks at its stop token just once
    // after the first wait.
    view.key(Qt::Key_Escape);
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopSeen.load(); }));
    // Gives a sheet that wrongly closed on Escape time to disappear before the next check.
    QTest::qWait(100);
    EXPECT_TRUE(sheetOpen()) << "the working sheet stays until the operation stops";
    EXPECT_TRUE(workbench.busy());

    // The second permit lets the work reach throwIfCancelled, which ends the operation and with it
    // the sheet.
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetGone(); }));
    EXPECT_FALSE(workbench.sheet());
}

TEST_F(WorkSheetViewTest, MessageHasOneDoneButtonThatClosesIt) {
    workbench.report("Some clips couldn’t be opened", "notes.txt: Unsupported file.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }));
    EXPECT_EQ(text("sheetTitle"), "Some clips couldn’t be opened");
    EXPECT_EQ(text("sheetDetail"), "notes.txt: Unsupported file.");
    EXPECT_FALSE(shown("sheetProgress"));
    EXPECT_FALSE(shown("sheetStatus"));
    EXPECT_EQ(text("sheetCancelButton"), "Done");
    EXPECT_FALSE(shown("sheetActionButton"));
    shoot("sheet_message");

    // Return does nothing without an action button.
    view.key(Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(workbench.sheet());

    view.click(view.find("sheetCancelButton"));
    // The workbench drops its record during the click itself, while the view may take longer to
    // hide; hence a direct check here and a wait on the next line.
    EXPECT_FALSE(workbench.sheet());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheetGone(); }));
}

TEST_F(WorkSheetViewTest, QuestionRunsItsActionOnReturnAfterTheSheetIsDown) {
    int actions = 0;
    bool sheetGoneWhenRun = false;
    workbench.confirm("Video saved", "Holiday Joined.mp4", "Reveal in Files", [&] {
        ++actions;
        // Recorded inside the action, since a check made after the wait could not tell whether the
        // sheet went down before or after the action ran.
        sheetGoneWhenRun = !workbench.sheet();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }));
    EXPECT_EQ(text("sheetCancelButton"), "Cancel");
    EXPECT_TRUE(shown("sheetActionButton"));
    EXPECT_EQ(text("sheetActionButton"), "Reveal in Files");
    EXPECT_TRUE(QQmlProperty::read(view.find("sheetActionButton"), "primary").toBool());
    shoot("sheet_question");

    view.key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions == 1; }));
    EXPECT_TRUE(sheetGoneWhenRun);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheetGone(); }));
}

TEST_F(WorkSheetViewTest, CancelOnAQuestionClosesItWithoutTheAction) {
    int actions = 0;
    // Both rounds share one workbench and one counter, so the second also shows that a question
    // can be asked again after a cancelled one.
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Escape" : "click");
        workbench.confirm("Join anyway?", "The clips differ.", "Join anyway (slower)",
                          [&] { ++actions; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }));
        if (byKey)
            view.key(Qt::Key_Escape);
        else
            view.click(view.find("sheetCancelButton"));
        EXPECT_FALSE(workbench.sheet());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheetGone(); }));
        // An accepted action runs on a later turn of the event loop, so a stray one needs this
        // time to show up in the count.
        QTest::qWait(50);
        EXPECT_EQ(actions, 0);
    }
    QTest::qWait(50);
    EXPECT_EQ(actions, 0);
}

TEST_F(WorkSheetViewTest, ANewRecordReplacesTheShownOne) {
    workbench.report("First", "one");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }));
    workbench.report("Second", "two");
    // Waits for the title, because sheetOpen() could already be true for the first record.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("sheetTitle") == "Second"; }));
    EXPECT_EQ(text("sheetDetail"), "two");
    EXPECT_TRUE(sheetOpen());
}

TEST_F(WorkSheetViewTest, ALongDetailWrapsInsideTheFixedWidth) {
    const QString detail =
        "These clips can’t be joined without re-encoding: Holiday.mp4 is 1920×1080 at 30 fps "
        "in H.264, Beach.mov is 1280×720 at 25 fps in HEVC with a different audio format, and "
        "Sunset.m4v is rotated by 90 degrees. Every word of this sentence must stay readable.";
    workbench.report("Couldn’t finish", detail);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }));
    QQuickItem* label = view.find("sheetDetail");
    EXPECT_EQ(QQmlProperty::read(sheet(), "width").toDouble(), 450);
    // The text may be at most 402 wide: the sheet's 450 less 24 on each side.
    EXPECT_LE(label->width(), 450 - 2 * 24);
    // More than two lines shows that the text wraps. The checks below then show that none of it is
    // cut off: it is not elided, and the label is as tall as its content, with half a pixel
    // allowed for rounding.
    EXPECT_GT(QQmlProperty::read(label, "lineCount").toInt(), 2);
    EXPECT_FALSE(QQmlProperty::read(label, "truncated").toBool());
    EXPECT_GE(label->height(), QQmlProperty::read(label, "contentHeight").toDouble() - 0.5);
    shoot("sheet_long_detail");
}

namespace {

// As when a screen reader starts: the controls on screen make their accessible parts.
void startScreenReader() {
    // This switch is process-wide, and the tests call it before they show a sheet.
    QAccessible::setActive(true);
}

// A node without an action interface gives an empty list, so a count on the result is 0 instead of
// a null dereference. The node itself must not be null.
QStringList actionsOf(QAccessibleInterface* node) {
    return node->actionInterface() ? node->actionInterface()->actionNames() : QStringList();
}

} // namespace

TEST_F(WorkSheetViewTest, KeyboardAndScreenReaderMeetAQuestionAsANamedDialog) {
    startScreenReader();
    int actions = 0;
    workbench.confirm("Video saved", "Holiday Joined.mp4", "Reveal in Files", [&] { ++actions; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }));
    QQuickItem* cancel = view.find("sheetCancelButton");
    QQuickItem* action = view.find("sheetActionButton");
    EXPECT_EQ(view.window()->activeFocusItem(), cancel)
        << "focus starts on the first button, not "
        << view.window()->activeFocusItem()->metaObject()->className();
    // Focus that came with the opening of the sheet draws no ring; the ring appears once Tab has
    // moved the focus.
    EXPECT_FALSE(QQmlProperty::read(cancel, "visualFocus").toBool());

    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(view.find("sheetTitle"));
    EXPECT_EQ(title->role(), QAccessible::Heading);
    // Climbs from the title until it meets a dialog. Without one the loop ends on null, which the
    // assertion below catches.
    QAccessibleInterface* dialog = title;
    while (dialog && dialog->role() != QAccessible::Dialog)
        dialog = dialog->parent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(QAccessible::Name), "Video saved");
    EXPECT_EQ(actionsOf(QAccessible::queryAccessibleInterface(action)).count("Press"), 1);

    // Tab goes round the two buttons with the ring; Return then presses the ringed one.
    view.key(Qt::Key_Tab);
    // Cancel has the focus at first, so one Tab reaches the action and a second wraps back to
    // Cancel instead of leaving the sheet.
    EXPECT_EQ(view.window()->activeFocusItem(), action);
    view.key(Qt::Key_Tab);
    EXPECT_EQ(view.window()->activeFocusItem(), cancel);
    EXPECT_TRUE(QQmlProperty::read(cancel, "visualFocus").toBool());
    view.key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetGone(); }));
    QTest::qWait(50);
    EXPECT_EQ(actions, 0) << "Return pressed Cancel, not the default button";
}

TEST_F(WorkSheetViewTest, EachSheetsButtonsAnswerTheAccessibilityPress) {
    startScreenReader();
    workbench.report("Some clips couldn’t be opened", "notes.txt: Unsupported file.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }));
    EXPECT_EQ(view.window()->activeFocusItem(), view.find("sheetCancelButton"))
        << "focus is on the visible button";
    // Presses the button as assistive software would, with no mouse or key event, so it proves the
    // accessible action is connected to the workbench.
    QAccessible::queryAccessibleInterface(view.find("sheetCancelButton"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(workbench.sheet());

    int actions = 0;
    workbench.confirm("These clips use different settings", "Clip 2 differs.",
                      "Join anyway (slower)", [&] { ++actions; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }));
    QAccessible::queryAccessibleInterface(view.find("sheetActionButton"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions == 1; }));

    // The working sheet: its bar reads the fraction; its Cancel asks the work to stop.
    Gate gate;
    std::atomic<bool> stopSeen = false;
    ProgressCallback report;
    std::atomic<bool> handedOver = false;
    workbench.perform(
        "Exporting video",
        [&](std::stop_token stop, const ProgressCallback& progress) {
            report = progress;
            handedOver = true;
            gate.wait();
            // Read once, right after the gate, so the Cancel press below must come before
            // gate.open().
            stopSeen = stop.stop_requested();
            throwIfCancelled(stop);
        },
        [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen() && handedOver.load(); }));
    report(0.25, "Copying original media…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("sheetStatus") == "Copying original media…"; }));
    QAccessibleValueInterface* bar =
        QAccessible::queryAccessibleInterface(view.find("sheetProgress"))->valueInterface();
    ASSERT_NE(bar, nullptr);
    // With a range of 0 to 1, the current value is the reported fraction itself, 0.25, and not a
    // percentage.
    EXPECT_DOUBLE_EQ(bar->minimumValue().toDouble(), 0);
    EXPECT_DOUBLE_EQ(bar->maximumValue().toDouble(), 1);
    EXPECT_DOUBLE_EQ(bar->currentValue().toDouble(), 0.25);
    QAccessible::queryAccessibleInterface(view.find("sheetCancelButton"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetGone(); }));
    // Checked after the sheet has gone, when the work has already stored its answer.
    EXPECT_TRUE(stopSeen);
}
