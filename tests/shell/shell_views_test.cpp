// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/app_delegate.h"

#include "support/fixtures.h"
#include "support/qt/held_operation.h"
#include "support/qt/screenshots.h"
#include "support/qt/scripted_desktop.h"
#include "support/qt/warnings_caught.h"
#include "tool/tool_view.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives AppDelegate through its launch stages by hand, so a test can stop between
// willFinishLaunching() and didFinishLaunching() and look at the windows. Each test gets a new
// fixture, and with it a new settings folder, desktop and engine.
class ShellViewsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // An INI file in the temporary folder keeps the user's own settings out of the tests. It
    // belongs to the fixture and not to the app, so a second app made in the same test finds what
    // the first one stored.
    QSettings settings{folder.filePath("settings.ini"), QSettings::IniFormat};
    ScriptedDesktop desktop;
    QQmlEngine engine;
    // Declared after the desktop, engine and settings it is built from, so it is constructed last
    // and destroyed first. Moving it up would hand AppDelegate members that do not exist yet.
    std::unique_ptr<AppDelegate> app = makeApp("1.1");

    std::unique_ptr<AppDelegate> makeApp(const QString& version) {
        return std::make_unique<AppDelegate>(desktop, engine, settings, version);
    }

    // Throws rather than returning null, which lets text() and click() use the result unchecked. A
    // misspelt or missing name then fails the test with that name in the message.
    static QQuickItem* item(QQuickWindow* window, const char* name) {
        auto* found = window->findChild<QQuickItem*>(name);
        if (!found)
            throw std::runtime_error(std::string("no item named ") + name);
        return found;
    }
    static QString text(QQuickWindow* window, const char* name) {
        return QQmlProperty::read(item(window, name), "text").toString();
    }
    // Mouse events take window coordinates, so the item's centre is mapped to the scene first: a
    // 100 by 40 item whose corner lies at (200, 300) is clicked at (250, 320).
    static void click(QQuickWindow* window, QQuickItem* target) {
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    static void shoot(QQuickWindow* window, const QString& name) {
        // Lets the scene run for 120 ms, so that short transitions have time to move on before the
        // picture is taken.
        QTest::qWait(120);
        keepScreenshot(window->grabWindow(), name);
    }
    // Entry `index` of a menu bar or a menu.
    static QQuickItem* itemAt(QObject* container, int index) {
        // Stays null when the call by name fails, so callers check the entry before they use it.
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(container, "itemAt", Q_RETURN_ARG(QQuickItem*, entry),
                                  Q_ARG(int, index));
        return entry;
    }
    // A menu's entries by their words, a separator as "---".
    static QStringList entryTexts(QObject* menu) {
        QStringList texts;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = itemAt(menu, i);
            // A missing entry becomes an empty string, so the list is always as long as the menu's
            // count and a gap shows up in the comparison. The separator is recognised by its class
            // name, which needs no private Qt header.
            texts << (entry && entry->inherits("QQuickMenuSeparator")
                          ? QString("---")
                          : (entry ? entry->property("text").toString() : QString()));
        }
        return texts;
    }
    // Key events need an active window, and a window can become active only once it is on screen,
    // hence the order. A failed ASSERT here leaves this helper only; the calling test is marked as
    // failed but runs on.
    static void exposed(QQuickWindow* window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

} // namespace

TEST_F(ShellViewsTest, WelcomeStartsWithTheProgressLineThenShowsItsButtonsInPlace) {
    app->willFinishLaunching();
    QQuickWindow* welcome = app->welcomeWindow();
    exposed(welcome);
    EXPECT_EQ(text(welcome, "welcomeHeadline"), "Make the cut.");
    EXPECT_EQ(text(welcome, "welcomeDetail"), "Trim a video or join up to three clips.");
    EXPECT_EQ(text(welcome, "welcomeVersion"), "v1.1");
    EXPECT_EQ(text(welcome, "welcomeStartingText"), "Starting PlonTrim…");
    EXPECT_TRUE(item(welcome, "welcomeStarting")->isVisible());
    EXPECT_FALSE(item(welcome, "welcomeButtons")->isVisible());
    EXPECT_FALSE(item(welcome, "welcomeDropHint")->isVisible());
    EXPECT_FALSE(QQmlProperty::read(item(welcome, "welcomeView"), "isEnabled").toBool())
        << "drops are refused while starting";
    // The window is exposed and active by now, so the key does reach it, and an empty request list
    // means that the welcome view ignored it.
    QTest::keyClick(welcome, Qt::Key_Return);
    EXPECT_TRUE(desktop.openRequests.empty()) << "no open action before the buttons are there";
    shoot(welcome, "shell_welcome_starting");

    // From here on the second launch stage is done: the progress line gives way to the buttons,
    // and the view starts to accept drops.
    app->didFinishLaunching();
    EXPECT_EQ(app->welcomeWindow(), welcome) << "the same window switches in place";
    EXPECT_FALSE(item(welcome, "welcomeStarting")->isVisible());
    EXPECT_TRUE(item(welcome, "welcomeButtons")->isVisible());
    EXPECT_EQ(text(welcome, "welcomeOpenButton"), "Open Videos…");
    EXPECT_EQ(text(welcome, "welcomeWorkspaceButton"), "Open Workspace");
    EXPECT_EQ(text(welcome, "welcomeDropHint"), "You can also drop files here.");
    EXPECT_TRUE(QQmlProperty::read(item(welcome, "welcomeView"), "isEnabled").toBool());
    shoot(welcome, "shell_welcome_ready");
}

TEST_F(ShellViewsTest, ReturnOnTheWelcomeWindowOpensVideosNeverTheWorkspace) {
    app->willFinishLaunching();
    app->didFinishLaunching();
    exposed(app->welcomeWindow());
    // The one scripted answer holds no files, as when the user cancels the dialog. The request is
    // therefore counted, yet no main window comes of it.
    desktop.openAnswers = {std::nullopt};
    QTest::keyClick(app->welcomeWindow(), Qt::Key_Return);
    EXPECT_EQ(desktop.openRequests.size(), 1u);
    EXPECT_EQ(app->mainWindow(), nullptr);

    // Only this button leads to the workspace, which did not exist until now; showing it hides the
    // welcome window.
    click(app->welcomeWindow(), item(app->welcomeWindow(), "welcomeWorkspaceButton"));
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_FALSE(app->welcomeWindow()->isVisible());
}

TEST_F(ShellViewsTest, ALongVersionStaysOnTheTitleLineOnItsBaseline) {
    // The replacement has to happen before any launch stage, since the windows take their version
    // from the app that makes them. The new app is built before the assignment destroys the
    // fixture's first one.
    app = makeApp("12.34.567-beta.8+build.9012");
    app->willFinishLaunching();
    QQuickWindow* welcome = app->welcomeWindow();
    exposed(welcome);
    QQuickItem* title = item(welcome, "welcomeTitle");
    QQuickItem* version = item(welcome, "welcomeVersion");
    EXPECT_EQ(text(welcome, "welcomeVersion"), "v12.34.567-beta.8+build.9012");
    // The two baselines are measured inside different items, so both are mapped to the scene
    // before they are compared. The title reports its own through a property, while the version
    // uses the item's baselineOffset.
    const QPointF titleBaseline =
        title->mapToScene({0, QQmlProperty::read(title, "titleBaseline").toDouble()});
    const QPointF versionBaseline = version->mapToScene({0, version->baselineOffset()});
    EXPECT_NEAR(versionBaseline.y(), titleBaseline.y(), 0.5);
    // The version starts 10 pixels after the title's natural width: a title at x 40 with an
    // implicit width of 200 puts it at x 250.
    EXPECT_NEAR(version->mapToScene({0, 0}).x(),
                title->mapToScene({title->implicitWidth() + 10, 0}).x(), 0.5);
    // The right edge must still lie inside the window, which is what the long version string puts
    // to the test.
    EXPECT_LE(version->mapToScene({version->width(), 0}).x(), welcome->width());
}

TEST_F(ShellViewsTest, AboutShowsTheTaglineVersionPromiseAndLink) {
    app->willFinishLaunching();
    app->showAbout();
    QQuickWindow* about = app->aboutWindow();
    exposed(about);
    EXPECT_EQ(text(about, "aboutTagline"), "Quick trims and joins.");
    EXPECT_EQ(text(about, "aboutVersionCaption"), "VERSION");
    EXPECT_EQ(text(about, "aboutVersion"), "1.1");
    EXPECT_EQ(text(about, "aboutOffline"),
              "Works completely offline.\nYour files never leave your computer.");
    EXPECT_TRUE(text(about, "websiteLinkText").contains("plontools.org"));
    EXPECT_EQ(item(about, "aboutWebsiteLink")->property("trailing").toString(),
              " to discover more free and paid creative software.");
    EXPECT_EQ(text(about, "aboutDoneButton"), "Done");
    // The click ends in the scripted desktop, which records the address. Comparing the whole list
    // also proves that it was opened once and not twice.
    click(about, item(about, "aboutWebsiteLink"));
    EXPECT_EQ(desktop.openedUrls, (std::vector<QString>{"https://plontools.org/"}));
    shoot(about, "shell_about");
}

TEST_F(ShellViewsTest, WorkspaceHeaderIs66HighAtAnySizeAndItsLogoOpensAbout) {
    app->willFinishLaunching();
    app->didFinishLaunching();
    app->showMain();
    QQuickWindow* workspace = app->mainWindow();
    exposed(workspace);
    QQuickItem* header = item(workspace, "workspaceHeader");
    EXPECT_EQ(header->height(), 66);
    EXPECT_FALSE(item(workspace, "workspaceOpenButton")->isVisible())
        << "the tool does not ask for an open button in the header";
    shoot(workspace, "shell_workspace_empty");

    workspace->resize(workspace->minimumSize());
    // A resize is carried out by the window system and arrives later, so the test waits for the
    // new size and then a little longer for the layout to follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->size() == workspace->minimumSize(); }));
    QTest::qWait(50);
    EXPECT_EQ(header->height(), 66);
    QQuickItem* tool = item(workspace, "workspaceToolArea");
    EXPECT_EQ(tool->width(), 900);
    // At the minimum size the header keeps its 66 pixels and the tool area gets the remaining 504
    // of 570.
    EXPECT_EQ(tool->height(), 570 - 66);

    click(workspace, item(workspace, "workspaceAboutButton"));
    ASSERT_NE(app->aboutWindow(), nullptr);
    EXPECT_TRUE(app->aboutWindow()->isVisible());
}

TEST_F(ShellViewsTest, MenuBarHoldsTheFourMenusAndTheWindowMenuListsOpenWindows) {
    app->willFinishLaunching();
    app->didFinishLaunching();
    {
        // The bar is declared whole: nothing it makes is left outside the scene. Only QML's
        // own warnings count; the graphics stack's (shaders, drivers) are not the views'.
        const WarningsCaught warnings;
        // The workspace must be opened inside this block, because warnings are collected only
        // while the catcher lives.
        app->showMain();
        QStringList fromQml;
        // Two kinds of line are kept: those that begin with QQmlComponent and those that name a
        // file of Qt's own QML imports. Other lines do not fail the test.
        for (const QString& line : warnings.lines())
            if (line.startsWith("QQmlComponent") || line.contains("qrc:/qt-project.org/imports/"))
                fromQml << line;
        EXPECT_TRUE(fromQml.isEmpty()) << "while the workspace opened:\n"
                                       << fromQml.join('\n').toStdString();
    }
    QQuickItem* bar = item(app->mainWindow(), "appMenuBar");
    // The menus and their entries outlive the script engine's collection of what it owns:
    // each has an owner.
    qmlEngine(bar)->collectGarbage();
    // Objects given up by the collection may only be scheduled for deletion. Delivering the
    // deferred deletes now makes a menu without an owner vanish here, where the checks below
    // notice it, and not at some later moment.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList titles;
    const QQmlListReference menus(bar, "menus");
    for (qsizetype i = 0; i < menus.count(); ++i) {
        // Stops at a null menu, since the lines after it read the menu's title and parent.
        ASSERT_NE(menus.at(i), nullptr) << "menu " << i;
        titles << QQmlProperty::read(menus.at(i), "title").toString();
        EXPECT_NE(menus.at(i)->parent(), nullptr) << "menu " << i;
        const QQmlListReference entries(menus.at(i), "contentData");
        for (qsizetype e = 0; e < entries.count(); ++e)
            EXPECT_NE(entries.at(e)->parent(), nullptr) << "menu " << i << ", entry " << e;
    }
    EXPECT_EQ(titles, (QStringList{"PlonTrim", "File", "Edit", "Window"}));

    // The application menu opens under its title, its shortcuts written at the right.
    QQuickItem* first = nullptr;
    // The bar's itemAt gives the clickable title, while the menus list gives the popup that
    // belongs to it. Both are needed: one to click, the other to ask whether it is open.
    ASSERT_TRUE(
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0)));
    ASSERT_NE(first, nullptr);
    exposed(app->mainWindow());
    click(app->mainWindow(), first);
    // Menus open and close with a delay, so each change is polled for. Clicking before the
    // previous change has finished would act on the wrong state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.at(0)->property("visible").toBool(); }));
    shoot(app->mainWindow(), "shell_menu_open");
    QTest::keyClick(app->mainWindow(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menus.at(0)->property("visible").toBool(); }));
    // With the pointer still over the title, one click opens the menu again, and one more
    // closes it.
    click(app->mainWindow(), first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menus.at(0)->property("visible").toBool(); }))
        << "one click after Escape opens the menu";
    click(app->mainWindow(), first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menus.at(0)->property("visible").toBool(); }));
    click(app->mainWindow(), first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menus.at(0)->property("visible").toBool(); }));
    QTest::keyClick(app->mainWindow(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menus.at(0)->property("visible").toBool(); }));

    // An entry chosen after the collection still asks for its command: About opens.
    click(app->mainWindow(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menus.at(0)->property("visible").toBool(); }));
    // Entry 0 of the application menu. The click has to do two things, show the about window and
    // close the menu, and both are waited for.
    QQuickItem* aboutEntry = itemAt(menus.at(0), 0);
    ASSERT_NE(aboutEntry, nullptr);
    EXPECT_EQ(aboutEntry->property("text").toString(), "About PlonTrim");
    click(app->mainWindow(), aboutEntry);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->aboutWindow() && app->aboutWindow()->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menus.at(0)->property("visible").toBool(); }));

    // The about window is already open. Asking for it again must not add a second one, so the list
    // below still holds two titles.
    app->showAbout();
    QStringList open;
    for (const QVariant& window : app->openWindows())
        open << window.value<QObject*>()->property("title").toString();
    EXPECT_EQ(open, (QStringList{"PlonTrim", "About PlonTrim"}));

    // The Window menu: its items, a separator, then the windows on screen.
    QObject* windowMenu = menus.at(3);
    // Six entries are three fixed ones, a separator and two open windows. "PlonTrim" appears twice
    // on purpose: at index 1 as a fixed entry and at index 4 as the title of the open workspace.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entryTexts(windowMenu).size() == 6; }));
    EXPECT_EQ(entryTexts(windowMenu), (QStringList{"Minimize", "PlonTrim", "Welcome Screen", "---",
                                                   "PlonTrim", "About PlonTrim"}));

    // A window that goes away leaves the list, the menu's own entries staying.
    app->aboutWindow()->hide();
    // Hiding is enough to leave the list; the window need not be destroyed. The count falls from
    // six to five, and the separator stays because the workspace is still listed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entryTexts(windowMenu).size() == 5; }));
    EXPECT_EQ(entryTexts(windowMenu),
              (QStringList{"Minimize", "PlonTrim", "Welcome Screen", "---", "PlonTrim"}));
    // Back in the list, its entry brings the window it names forward.
    app->showAbout();
    // The about window must hold the focus first. If the workspace were still active, the last
    // check of this test would pass without the entry doing anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->aboutWindow()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return entryTexts(windowMenu).size() == 6; }));
    QQuickItem* windowTitle = itemAt(bar, 3);
    ASSERT_NE(windowTitle, nullptr);
    click(app->mainWindow(), windowTitle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowMenu->property("visible").toBool(); }));
    shoot(app->mainWindow(), "shell_window_menu_open");
    // Index 4 is the first window after Minimize, PlonTrim, Welcome Screen and the separator, at 0
    // to 3. Index 1 bears the same text, so the position decides which entry is tested.
    QQuickItem* workspaceEntry = itemAt(windowMenu, 4);
    ASSERT_NE(workspaceEntry, nullptr);
    EXPECT_EQ(workspaceEntry->property("text").toString(), "PlonTrim");
    click(app->mainWindow(), workspaceEntry);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->mainWindow()->isActive(); }));
}

TEST_F(ShellViewsTest, WorkspaceDropsOpenClipsAndAreRefusedWhileWorkRuns) {
    app->willFinishLaunching();
    app->didFinishLaunching();
    app->showMain();
    QQuickWindow* workspace = app->mainWindow();
    exposed(workspace);
    QQuickItem* ring = item(workspace, "mediaDropRing");
    QMimeData payload;
    // Two fixture files, which is why the clip count is later expected to start with "2".
    payload.setUrls({QUrl::fromLocalFile(QString::fromStdString(fixture("gop2_9s.mp4").string())),
                     QUrl::fromLocalFile(QString::fromStdString(fixture("Clip.MOV").string()))});
    const QPoint point(470, 40); // over the header: the whole window takes drops
    const auto hover = [&] {
        QDragEnterEvent enter(point, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(workspace, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(workspace, &move);
    };
    const auto drop = [&] {
        QDropEvent dropped(point, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(workspace, &dropped);
        return dropped.isAccepted() && dropped.dropAction() != Qt::IgnoreAction;
    };

    {
        // Keeps the workbench busy until the end of this block, so the hover and the refused drop
        // have to stay inside it.
        HeldOperation work(app->workbench());
        QTest::qWait(300); // the working sheet is up
        hover();
        EXPECT_TRUE(ring->isVisible()) << "the ring shows while work runs";
        shoot(workspace, "shell_drop_ring");
        EXPECT_FALSE(drop()) << "and the drop is refused";
    }

    // The earlier drop ended that drag, so a new one has to enter the window before anything can
    // be dropped again.
    hover();
    EXPECT_TRUE(drop());
    // Opening reads real video files, hence the limit of 20 seconds. The clip count can appear
    // before the work is over, so the picture also waits until the workbench is idle.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return text(workspace, "clipCount").startsWith("2"); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->workbench().busy(); }, 20000));
    shoot(workspace, "shell_workspace_clips");
}

// Without a window manager to move them (as here), the welcome and about windows follow a
// drag of their background by its distance; a drag that starts on a button does not move.
TEST_F(ShellViewsTest, DraggingTheBackgroundMovesTheWelcomeAndAboutWindows) {
    app->willFinishLaunching();
    app->didFinishLaunching();
    app->showAbout();
    // The about window takes the focus once it is shown; on a loaded machine that came in
    // the middle of the first drag, whose grab it ended.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->aboutWindow()));
    // (Where nothing gives it the focus, it stays inactive and there is nothing to wait for.)
    static_cast<void>(QTest::qWaitFor([&] { return app->aboutWindow()->isActive(); }, 5000));
    // One row for each window: a point on its bare background, and a button on which a drag must
    // leave the window where it is.
    struct Case {
        QQuickWindow* window;
        QPoint background;
        const char* button;
    };
    for (const Case& row : {Case{app->welcomeWindow(), {740, 20}, "welcomeWorkspaceButton"},
                            Case{app->aboutWindow(), {700, 12}, "aboutDoneButton"}}) {
        SCOPED_TRACE(row.button);
        // Mouse events reach a window that is not active too.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row.window));
        // The X server confirms a new window's place later, on a loaded machine after it
        // is exposed; a move made before that would be undone by the late confirmation.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Compares two positions taken 300 ms apart and tries again for up to 10 seconds,
                // until the window has stayed still for one such interval.
                const QPoint now = row.window->position();
                QTest::qWait(300);
                return row.window->position() == now;
            },
            10000));
        // Left and down, so a window at (500, 300) should end at (460, 330). Two different
        // distances would also reveal swapped axes.
        const QPoint drag(-40, 30);
        const QPoint before = row.window->position();
        QTest::mousePress(row.window, Qt::LeftButton, {}, row.background);
        // The window follows the pointer, which stays over the same point of it.
        QTest::mouseMove(row.window, row.background + drag);
        // Positions are relative to the window. In the welcome row the press is at (740, 20) and
        // the move goes to (700, 50); once the window has followed by (-40, 30), the pointer is
        // over (740, 20) again, so the release uses the starting point.
        QTest::mouseRelease(row.window, Qt::LeftButton, {}, row.background);
        EXPECT_TRUE(QTest::qWaitFor([&] { return row.window->position() == before + drag; }))
            << row.window->position().x() << "," << row.window->position().y();

        // The second half starts from where the first drag left the window.
        const QPoint moved = row.window->position();
        QQuickItem* button = item(row.window, row.button);
        const QPoint onButton =
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mousePress(row.window, Qt::LeftButton, {}, onButton);
        QTest::mouseMove(row.window, onButton + drag);
        // Here the window is expected to stay put, so the pointer really is away from the button
        // at the release, unlike in the background drag above.
        QTest::mouseRelease(row.window, Qt::LeftButton, {}, onButton + drag);
        // Gives a wrongly started move time to arrive before the position is compared.
        QTest::qWait(50);
        EXPECT_EQ(row.window->position(), moved);
    }
}

TEST_F(ShellViewsTest, TheNextRunStartsWithTheSnappingTheUserLeft) {
    app->willFinishLaunching();
    app->didFinishLaunching();
    // A request with a file makes the workspace window by itself; this test never calls showMain()
    // on the first app.
    app->openRequest({fixture("gop2_9s.mp4")});
    QQuickWindow* workspace = app->mainWindow();
    ASSERT_NE(workspace, nullptr);
    exposed(workspace);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return text(workspace, "clipCount").startsWith("1"); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->workbench().busy(); }, 20000));
    auto* tool = workspace->findChild<ToolView*>();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->snapping()) << "on unless the user turned it off";
    // The working sheet fades out, and takes clicks until it has.
    QObject* sheet = workspace->findChild<QObject*>("workSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));

    // One click has to show in three places: the tool's state, the clip already loaded, whose
    // exact flag is the opposite of snapping, and the stored setting.
    click(workspace, item(workspace, "snapSwitch"));
    EXPECT_FALSE(tool->snapping());
    EXPECT_TRUE(tool->project().clips.at(0).exact);
    EXPECT_EQ(settings.value("Trim/snapToKeyframes").toBool(), false);
    shoot(workspace, "shell_workspace_exact_cuts");

    // The first app is destroyed before the second is made, so the choice can reach the second
    // only through the settings. The pointers workspace and tool refer to the first app's objects
    // and must be looked up again before use.
    app.reset();
    app = makeApp("1.1");
    app->showMain();
    workspace = app->mainWindow();
    exposed(workspace);
    tool = workspace->findChild<ToolView*>();
    EXPECT_FALSE(tool->snapping());
    EXPECT_FALSE(QQmlProperty::read(item(workspace, "snapSwitch"), "checked").toBool());
    // Setting the value from code is stored as well, not just a click on the switch.
    tool->setSnapping(true);
    EXPECT_EQ(settings.value("Trim/snapToKeyframes").toBool(), true);
}
