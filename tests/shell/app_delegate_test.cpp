// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/app_delegate.h"

#include "shell/app_menus.h"
#include "support/fixtures.h"
#include "support/qt/held_operation.h"
#include "support/qt/qml_window.h"
#include "support/qt/scripted_desktop.h"
#include "tool/tool_view.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Under a loaded machine (tests run side by side, with the sanitizers) a window takes
// seconds to become active and an import to report; the waits end as soon as it has.
constexpr int kWindowWaitMs = 30000;

using Urls = AppDelegate::Urls;

// The application with a scripted desktop and settings in a folder of the test's own.
class AppDelegateTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, and both matter. The settings file
    // lies in the folder, and makeApp() uses the desktop, the engine, the settings and the spy's
    // pointer, so app must stay last; it is then also destroyed before the objects it was given.
    QTemporaryDir folder;
    QSettings settings{folder.filePath("settings.ini"), QSettings::IniFormat};
    ScriptedDesktop desktop;
    QQmlEngine engine;
    // Counts requests to quit from the current delegate only. It has to be declared before app,
    // because makeApp() assigns it while app is being initialised.
    std::unique_ptr<QSignalSpy> terminations;
    std::unique_ptr<AppDelegate> app = makeApp();

    // Also replaces the spy, so a second application in the same test starts again from a count of
    // zero. Destroy the old one with app.reset() first: otherwise two delegates share the engine
    // and the settings while the new one is built.
    std::unique_ptr<AppDelegate> makeApp() {
        auto made = std::make_unique<AppDelegate>(desktop, engine, settings, "1.1");
        // Attached before the delegate is handed back, so a signal sent while launching is counted
        // as well.
        terminations = std::make_unique<QSignalSpy>(made.get(), &AppDelegate::terminating);
        return made;
    }

    // Requests are passed in between the two launch steps, the time when the delegate holds them
    // as pending. With no argument this is a plain launch.
    void launch(const std::vector<Urls>& requests = {}) {
        app->willFinishLaunching();
        for (const Urls& request : requests)
            app->openRequest(request);
        app->didFinishLaunching();
    }

    // The files the trim tool was handed, in order, read from its report on them: none of
    // them exists, so each fails by name. A second list handed over while the first is
    // being inspected would wait for it and be reported after it, so one report naming all
    // of them is one call.
    QStringList filesOpened() {
        // A sheet that is still working belongs to the import in progress; the report is the one
        // that has stopped working.
        const auto reported = [this] {
            const auto& sheet = app->workbench().sheet();
            return sheet && !sheet->working;
        };
        // On a timeout the list comes back empty, so the caller's comparison fails instead of a
        // sheet that may not exist being read.
        if (!QTest::qWaitFor(reported, kWindowWaitMs))
            return {};
        // A line of the report reads as a name, then ": ", then the reason; section() keeps what
        // stands before the first ": ". A file name that itself contains ": " would be cut short,
        // so the tests use plain names.
        QStringList names;
        for (const QString& line : app->workbench().sheet()->detail.split('\n'))
            names << line.section(": ", 0, 0);
        return names;
    }

    // Nothing was handed to the tool: no import starts.
    bool nothingOpened() {
        // Something not happening gives no signal to wait for, so the event loop gets a short
        // while in which an import could start.
        QTest::qWait(100);
        return !app->workbench().busy() && !app->workbench().sheet();
    }

    // A null window counts as not shown, because the workspace does not exist until something asks
    // for it.
    static bool shown(QWindow* window) { return window && window->isVisible(); }

    // Makes a window the one keys and menus act on.
    static void focus(QWindow* window) {
        // The assertion leaves only this helper, not the test that called it: a failure is
        // recorded and the test goes on. ASSERT_TRUE also requires the function to return void.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kWindowWaitMs));
    }
};

} // namespace

TEST_F(AppDelegateTest, FilesAskedForDuringLaunchWaitThenOpenTogetherInTheWorkspace) {
    // The launch steps are called one by one here, not through launch(), so that the state between
    // them can be checked.
    app->willFinishLaunching();
    ASSERT_TRUE(shown(app->welcomeWindow())) << "the welcome window is up while launching";
    EXPECT_FALSE(app->welcomeState().ready());

    app->openRequest({"/videos/a.mp4"});
    app->openRequest({"/videos/b.mov"});
    // Two separate requests are joined into one list in the order they came.
    EXPECT_EQ(app->pending(), (Urls{"/videos/a.mp4", "/videos/b.mov"}));
    EXPECT_EQ(app->mainWindow(), nullptr) << "nothing is opened before launching finishes";

    app->didFinishLaunching();
    EXPECT_TRUE(app->welcomeState().ready());
    EXPECT_TRUE(app->pending().empty());
    EXPECT_TRUE(shown(app->mainWindow()));
    EXPECT_FALSE(shown(app->welcomeWindow()));
    // One report naming both files shows that the pending list was handed over in a single call.
    EXPECT_EQ(filesOpened(), (QStringList{"a.mp4", "b.mov"}));
}

TEST_F(AppDelegateTest, PlainLaunchLeavesTheWelcomeWindowInFrontAndReady) {
    launch();
    EXPECT_TRUE(app->welcomeState().ready());
    EXPECT_TRUE(shown(app->welcomeWindow()));
    // A plain launch does not even create the workspace, which is why the pointer is null and not
    // just a hidden window.
    EXPECT_EQ(app->mainWindow(), nullptr);
    EXPECT_TRUE(nothingOpened());
}

TEST_F(AppDelegateTest, OpenRequestAfterLaunchBringsTheWorkspaceForwardAndOpens) {
    launch();
    app->openRequest({"/videos/late.m4v"});
    EXPECT_TRUE(shown(app->mainWindow()));
    EXPECT_FALSE(shown(app->welcomeWindow()));
    // Being visible is not enough: the workspace must also become the active window, and the
    // window system grants that some time after the request.
    EXPECT_TRUE(QTest::qWaitForWindowActive(app->mainWindow(), kWindowWaitMs));
    EXPECT_EQ(filesOpened(), (QStringList{"late.m4v"}));
}

TEST_F(AppDelegateTest, ReopenShowsTheWorkspaceIfEverMadeElseTheWelcomeAndNothingWhileAWindowIsUp) {
    launch();
    // A window on screen: nothing changes.
    app->reopen();
    EXPECT_TRUE(shown(app->welcomeWindow()));
    EXPECT_EQ(app->mainWindow(), nullptr);

    // Every window minimised counts as none on screen.
    app->hide();
    app->reopen();
    EXPECT_TRUE(shown(app->welcomeWindow()));
    // windowState() is masked with the one flag, so other states the window may have do not affect
    // the check.
    EXPECT_FALSE(app->welcomeWindow()->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(app->mainWindow(), nullptr) << "no workspace yet: the welcome window comes back";

    // Showing the workspace also takes the welcome window down, which leaves the workspace alone
    // on screen for the steps below.
    app->showMain();
    QQuickWindow* workspace = app->mainWindow();
    // CloseWindow acts on the active window, so the workspace has to be active before the command
    // is triggered.
    focus(workspace);
    app->trigger(static_cast<int>(AppCommand::CloseWindow));
    EXPECT_FALSE(shown(workspace));
    EXPECT_EQ(terminations->count(), 1) << "the workspace was the last window on screen";

    // The request to quit is only recorded by the spy, so the delegate lives on and can be asked
    // to reopen. Now that a workspace has been made, it is preferred to the welcome window.
    app->reopen();
    EXPECT_EQ(app->mainWindow(), workspace) << "the same window comes back";
    EXPECT_TRUE(shown(workspace));
    EXPECT_FALSE(shown(app->welcomeWindow()));
}

TEST_F(AppDelegateTest, ClosingTheWorkspaceStopsThePreviewAndKeepsTheProject) {
    launch();
    // Playback needs a real video, unlike the tests that hand over paths that do not exist.
    app->openRequest({fixture("gop2_9s.mp4")});
    QQuickWindow* workspace = app->mainWindow();
    ASSERT_TRUE(workspace);
    ToolView* tool = workspace->findChild<ToolView*>();
    ASSERT_TRUE(tool);
    // The clip is imported and then loaded into the preview, both in the background; toggling
    // playback before both are done would test nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool->hasSelection() && tool->player()->loaded(); },
                                kWindowWaitMs));
    tool->togglePlayback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool->player()->playing(); }, kWindowWaitMs));
    // A copy, so that the project can be compared after the window has closed.
    const std::vector<TrimClip> clips = tool->project().clips;

    // Minimising keeps it playing; closing stops it and empties the preview.
    app->hide();
    EXPECT_TRUE(tool->playing());
    workspace->showNormal();
    workspace->close();
    EXPECT_FALSE(shown(workspace));
    EXPECT_FALSE(tool->playing());
    // The view's own state and the player's are checked separately, since one could be reset
    // without the other.
    EXPECT_FALSE(tool->player()->playing());
    EXPECT_EQ(tool->player()->currentItem(), std::nullopt);

    app->showMain();
    EXPECT_TRUE(shown(workspace));
    // The clips and the selection outlive the close while the preview does not: showing the window
    // again must not load the clip by itself.
    EXPECT_EQ(tool->project().clips.size(), clips.size()) << "the project is kept";
    EXPECT_EQ(tool->project().clips.front().url, clips.front().url);
    EXPECT_TRUE(tool->hasSelection());
    EXPECT_EQ(tool->player()->currentItem(), std::nullopt) << "until the selection changes";
    EXPECT_FALSE(tool->playing());
}

TEST_F(AppDelegateTest, ClosingTheWelcomeWindowWithNoWorkspaceQuits) {
    launch();
    app->welcomeWindow()->close();
    EXPECT_FALSE(shown(app->welcomeWindow()));
    // No workspace was ever made, so this was the last window on screen and closing it asks to
    // quit once. Nothing is running, hence no beep.
    EXPECT_EQ(terminations->count(), 1);
    EXPECT_EQ(desktop.beeps, 0);
}

TEST_F(AppDelegateTest, WhileBusyClosingTheWorkspaceAndQuittingAreRefusedWithABeep) {
    launch();
    app->showMain();
    QQuickWindow* workspace = app->mainWindow();
    // Keeps the workbench busy until work.release() below.
    HeldOperation work(app->workbench());
    ASSERT_TRUE(app->workbench().busy());

    focus(workspace);
    // The shortcut and the window's own close are two routes to the same refusal. Each adds one
    // beep, so the count goes from 1 to 2 and a route that beeped twice would show.
    QTest::keyClick(workspace, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(shown(workspace));
    EXPECT_EQ(desktop.beeps, 1);
    workspace->close(); // the window manager's close button
    EXPECT_TRUE(shown(workspace));
    EXPECT_EQ(desktop.beeps, 2);

    // Quitting brings the workspace forward so the running work is in view.
    app->showAbout();
    // The workspace is minimised and About is made active, so the refused quit has something to
    // bring back: afterwards the workspace must be both restored and active.
    workspace->showMinimized();
    focus(app->aboutWindow());
    QTest::keyClick(app->aboutWindow(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(desktop.beeps, 3);
    EXPECT_EQ(terminations->count(), 0);
    EXPECT_FALSE(workspace->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitForWindowActive(workspace, kWindowWaitMs));

    // The last window closed while busy asks to quit, which is refused the same way.
    app->aboutWindow()->close();
    EXPECT_EQ(terminations->count(), 0);

    // The same command that was refused now goes through, which takes the count from 0 to 1: the
    // refusal lasts only as long as the work.
    work.release();
    app->trigger(static_cast<int>(AppCommand::Quit));
    EXPECT_EQ(terminations->count(), 1);
}

TEST_F(AppDelegateTest, CloseWindowOnTheWelcomeAndAboutWindowsNeedsNoCheck) {
    launch();
    app->showMain();
    // presentWelcome() leaves the workspace up, so three windows are on screen. Closing the other
    // two then leaves the workspace, and no request to quit comes into play.
    app->presentWelcome();
    app->showAbout();
    HeldOperation work(app->workbench());
    // The command closes whichever window is active, so each one is focused before it is
    // triggered. The work is held throughout, yet no beep is expected: only the workspace is
    // guarded by it.
    for (QQuickWindow* window : {app->aboutWindow(), app->welcomeWindow()}) {
        focus(window);
        app->trigger(static_cast<int>(AppCommand::CloseWindow));
        EXPECT_FALSE(shown(window)) << window->title().toStdString();
    }
    EXPECT_EQ(desktop.beeps, 0);
    EXPECT_TRUE(shown(app->mainWindow()));
}

TEST_F(AppDelegateTest, MenusWorkUnderAMessageOrAQuestionButOpenIsRefusedWhileBusy) {
    launch();
    app->showMain();
    QQuickWindow* workspace = app->mainWindow();
    focus(workspace);
    auto* bar = workspace->findChild<QQuickItem*>("appMenuBar");
    ASSERT_TRUE(bar);
    QQuickItem* windowEntry = nullptr;
    QObject* windowMenu = nullptr;
    // The menu is found by its title, so adding or moving menus does not break the test. Past the
    // last entry itemAt() gives null, and the assertion on it is what ends the loop if no title
    // matches.
    for (int i = 0; !windowEntry; ++i) {
        QQuickItem* entry = nullptr;
        // The menu bar is a QML control with no C++ type to call here, so its method is invoked by
        // name through the meta-object.
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        ASSERT_TRUE(entry) << "no Window menu";
        if (entry->property("text").toString() == "Window") {
            windowEntry = entry;
            windowMenu = entry->property("menu").value<QObject*>();
        }
    }
    ASSERT_TRUE(windowMenu);

    // A click on the menu bar opens the menu under a message sheet.
    app->workbench().report("Clip limit", "You can add up to three clips.");
    // Waits until the sheet has finished opening; a click before that would not prove that the
    // menu bar can be reached under it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return workspace->findChild<QObject*>("workSheet")->property("opened").toBool(); },
        kWindowWaitMs));
    // The click takes window coordinates but the entry knows only its own. An entry 60 wide and 24
    // high has its centre at (30, 12), which mapToScene() shifts by the entry's place in the
    // window.
    const QPoint centre =
        windowEntry->mapToScene(QPointF(windowEntry->width() / 2, windowEntry->height() / 2))
            .toPoint();
    QTest::mouseClick(workspace, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return windowMenu->property("opened").toBool(); }, kWindowWaitMs))
        << "the Window menu opens under a message sheet";
    // An open menu can take key presses for itself, so it is closed before the shortcuts below are
    // sent.
    QMetaObject::invokeMethod(windowMenu, "close");

    // Ctrl+O runs the open panel under a message; the sheet stays until something replaces it.
    desktop.openAnswers = {std::nullopt, std::nullopt};
    QTest::keyClick(workspace, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(desktop.openRequests.size(), 1u);
    ASSERT_TRUE(app->workbench().sheet());
    EXPECT_EQ(app->workbench().sheet()->title, "Clip limit");

    // Under a question, opening answers it as Cancel first: its action never runs.
    bool acted = false;
    // The action would set acted, so the flag tells a question that was cancelled from one that
    // was accepted; the sheet is gone in either case.
    app->workbench().confirm("Join anyway?", "", "Join anyway (slower)", [&] { acted = true; });
    QTest::keyClick(workspace, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(desktop.openRequests.size(), 2u);
    EXPECT_FALSE(app->workbench().sheet());
    EXPECT_FALSE(acted);

    // The working sheet refuses it.
    HeldOperation work(app->workbench());
    QTest::keyClick(workspace, Qt::Key_O, Qt::ControlModifier);
    // Shortcut and command are both tried, and the number of panels must stay at 2 after the pair.
    app->trigger(static_cast<int>(AppCommand::Open));
    EXPECT_EQ(desktop.openRequests.size(), 2u) << "no panel while busy";
}

TEST_F(AppDelegateTest, WelcomeScreenShowsInFrontOfTheWorkspaceWithoutHidingIt) {
    launch();
    app->showMain();
    // Waits for the workspace to be active first, so that the welcome window really has to take
    // that place from it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainWindow(), kWindowWaitMs));
    app->trigger(static_cast<int>(AppCommand::Welcome));
    EXPECT_TRUE(shown(app->welcomeWindow()));
    EXPECT_TRUE(shown(app->mainWindow()));
    EXPECT_TRUE(QTest::qWaitForWindowActive(app->welcomeWindow(), kWindowWaitMs));
}

TEST_F(AppDelegateTest, OpenAsksThePanelAndOpensTheChoiceInTheWorkspace) {
    launch();
    // The first panel is cancelled and the second returns two files; the answers are used in this
    // order.
    desktop.openAnswers = {std::nullopt, Urls{"/videos/one.mp4", "/videos/two.mp4"}};
    app->trigger(static_cast<int>(AppCommand::Open));
    EXPECT_EQ(app->mainWindow(), nullptr) << "a cancelled panel brings nothing forward";
    app->trigger(static_cast<int>(AppCommand::Open));
    EXPECT_TRUE(shown(app->mainWindow()));
    EXPECT_FALSE(shown(app->welcomeWindow()));
    EXPECT_EQ(filesOpened(), (QStringList{"one.mp4", "two.mp4"}));
    // Takes down the report that filesOpened() read, so that the held operation below does not
    // start with a finished sheet still up.
    app->workbench().sheetCancel();
    EXPECT_EQ(desktop.openRequests.size(), 2u);

    HeldOperation work(app->workbench());
    app->trigger(static_cast<int>(AppCommand::Open));
    EXPECT_EQ(desktop.openRequests.size(), 2u) << "no panel while busy";
}

TEST_F(AppDelegateTest, AboutIsOneWindowThatDoneClosesAndAboutBringsBack) {
    launch();
    app->showAbout();
    QQuickWindow* about = app->aboutWindow();
    ASSERT_TRUE(shown(about));
    EXPECT_EQ(about->title(), "About PlonTrim");
    // The menu command and showAbout() must lead to the same window, so the pointer is compared
    // and not just the title.
    app->trigger(static_cast<int>(AppCommand::About));
    EXPECT_EQ(app->aboutWindow(), about);

    focus(about);
    QTest::keyClick(about, Qt::Key_Return);
    EXPECT_FALSE(shown(about)) << "Return is Done";
    EXPECT_EQ(terminations->count(), 0) << "the welcome window is still up";
    // Closing only hides the window: the same pointer is expected back and can be shown again.
    app->showAbout();
    EXPECT_EQ(app->aboutWindow(), about);
    EXPECT_TRUE(shown(about));

    focus(about);
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_FALSE(shown(about)) << "Escape closes it too";
}

TEST_F(AppDelegateTest, WindowsHaveTheirTitlesAndSizes) {
    launch();
    app->showMain();
    app->presentWelcome();
    app->showAbout();
    struct Expected {
        QQuickWindow* window;
        QString title;
        QSize size;
        bool resizable;
    };
    // The menu bar's height is read from the window and not written down as a number. With a bar
    // of 26, say, the workspace is expected to be 690 + 26 = 716 high.
    const int menuBar = app->mainWindow()->property("menuBarHeight").toInt();
    ASSERT_GT(menuBar, 0);
    for (const Expected& expected : {
             Expected{app->welcomeWindow(), "PlonTrim", {770, 418}, false},
             Expected{app->aboutWindow(), "About PlonTrim", {730, 392}, false},
             Expected{app->mainWindow(), "PlonTrim", {940, 690 + menuBar}, true},
         }) {
        SCOPED_TRACE(expected.title.toStdString());
        EXPECT_EQ(expected.window->title(), expected.title);
        EXPECT_EQ(expected.window->size(), expected.size);
        // A window of fixed size has equal minimum and maximum sizes, so a difference between them
        // is what marks it as resizable.
        EXPECT_EQ(expected.window->minimumSize() != expected.window->maximumSize(),
                  expected.resizable);
        // Lightness runs from 0 to 255, so this accepts any dark background without fixing an
        // exact colour.
        EXPECT_EQ(QColor(expected.window->color()).lightness() < 40, true) << "dark";
    }
    EXPECT_EQ(app->mainWindow()->minimumSize(), QSize(900, 570 + menuBar));
    // The view gets its size from the QML layout, so it is measured only once the window has been
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
    auto* view = app->mainWindow()->findChild<QQuickItem*>("workspaceView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), QSizeF(940, 690)) << "the view's own size is below the menu bar";
}

TEST_F(AppDelegateTest, WorkspaceIsCentredFirstThenComesBackWhereItWasLeft) {
    launch();
    app->showMain();
    QQuickWindow* workspace = app->mainWindow();
    // The available geometry leaves out space kept for panels and docks, so the centre may differ
    // from that of the whole screen. The settings are new here, so no saved frame takes part.
    const QRect screen = workspace->screen()->availableGeometry();
    EXPECT_EQ(workspace->geometry().center(), screen.center());

    const QRect moved(40, 30, 1100, 760);
    workspace->setGeometry(moved);
    // The window system may apply a new geometry later. Quitting before it has would save the old
    // frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->geometry() == moved; }));
    app->trigger(static_cast<int>(AppCommand::Quit));
    ASSERT_EQ(terminations->count(), 1);
    // The old delegate and its windows must be gone before makeApp() runs again, so that the frame
    // can only come back through the settings.
    app.reset();

    settings.sync();
    QSettings reread(settings.fileName(), QSettings::IniFormat);
    EXPECT_EQ(reread.value("PlonTrim Workspace/frame").toRect(), moved);

    app = makeApp();
    launch();
    app->showMain();
    EXPECT_EQ(app->mainWindow()->geometry(), moved);
}

TEST_F(AppDelegateTest, SavedFrameSmallerThanTheMinimumOrOffScreenIsNotTakenAsItIs) {
    // The place is usable but 300 by 200 is below the minimum, so the position is kept and only
    // the size is raised.
    settings.setValue("PlonTrim Workspace/frame", QRect(50, 60, 300, 200));
    launch();
    app->showMain();
    EXPECT_EQ(app->mainWindow()->position(), QPoint(50, 60));
    EXPECT_EQ(app->mainWindow()->size(), app->mainWindow()->minimumSize());
    app->trigger(static_cast<int>(AppCommand::Quit));
    app.reset();

    // This frame is wide enough but lies on no screen, so the position is given up and the
    // workspace is centred as on a first start.
    settings.setValue("PlonTrim Workspace/frame", QRect(-30000, -30000, 940, 720));
    app = makeApp();
    launch();
    app->showMain();
    const QRect screen = app->mainWindow()->screen()->availableGeometry();
    EXPECT_EQ(app->mainWindow()->geometry().center(), screen.center());
}

TEST_F(AppDelegateTest, EditCommandsGoToTheTextFieldWithFocus) {
    launch();
    // This window does not belong to the delegate, so the commands can reach the field only
    // through the focus, not through a window the delegate knows.
    QmlWindow field(R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
Window {
  width: 300
  height: 80
  TextField {
    objectName: "field"
    text: "holiday clip"
    focus: true
  }
}
)");
    auto* input = field.find<QQuickItem>("field");
    input->forceActiveFocus();
    // The commands go to whatever item has the focus at that moment, so they must wait until the
    // field really has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }));
    app->trigger(static_cast<int>(AppCommand::SelectAll));
    EXPECT_EQ(QQmlProperty::read(input, "selectedText").toString(), "holiday clip");
    // The order matters: Select All gives Cut something to take, and Cut fills the clipboard for
    // Paste. The text coming back at the end therefore also proves that Cut copied it.
    app->trigger(static_cast<int>(AppCommand::Cut));
    EXPECT_EQ(QQmlProperty::read(input, "text").toString(), "");
    app->trigger(static_cast<int>(AppCommand::Paste));
    EXPECT_EQ(QQmlProperty::read(input, "text").toString(), "holiday clip");
}
