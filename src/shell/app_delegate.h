// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/launch_token.h"
#include "shell/app_menu_model.h"
#include "shell/app_menus.h"
#include "shell/snapping_setting.h"
#include "shell/welcome_state.h"
#include "shell/window_frame.h"
#include "workbench/workbench.h"

#include <QList>
#include <QObject>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <memory>
#include <vector>

class Desktop;
class QQmlEngine;
class QSettings;
class QWindow;

// The application's spine: it owns the one Workbench and the welcome screen's state, makes
// the welcome, workspace and about windows on first need and keeps them (closing only
// hides one), decides which is in front, routes every list of files to open to the
// workspace through the Workbench, and refuses to close the workspace or to quit while an
// operation runs. Everything here runs on the main thread.
class AppDelegate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the one AppDelegate.")
    Q_PROPERTY(Workbench* workbench READ workbenchObject CONSTANT)
    Q_PROPERTY(WelcomeState* welcomeState READ welcomeStateObject CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString websiteHost READ websiteHost CONSTANT)
    Q_PROPERTY(QString filesStayLocal READ filesStayLocal CONSTANT)
    Q_PROPERTY(QString moreSoftware READ moreSoftware CONSTANT)
    Q_PROPERTY(QVariantList menus READ menus CONSTANT)
    Q_PROPERTY(AppMenuModel* menuModel READ menuModel CONSTANT)
    Q_PROPERTY(QVariantList openWindows READ openWindows NOTIFY openWindowsChanged)

public:
    using Urls = Workbench::Urls;

    static constexpr QSize welcomeSize{770, 418};
    static constexpr QSize aboutSize{730, 392};
    static constexpr QSize workspaceMinimum{900, 570};
    // The settings name of the workspace window's frame.
    static QString workspaceFrameName();

    // The windows are made from the engine's views; the frame is kept in settings.
    AppDelegate(Desktop& desktop, QQmlEngine& engine, QSettings& settings, QString version,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    Workbench& workbench() { return m_workbench; }
    WelcomeState& welcomeState() { return m_welcomeState; }
    Workbench* workbenchObject() { return &m_workbench; }
    WelcomeState* welcomeStateObject() { return &m_welcomeState; }
    const Urls& pending() const { return m_pending; }
    const QString& version() const { return m_version; }
    QString websiteHost() const;
    static QString filesStayLocal();
    // The about card's link text after the site's name.
    static QString moreSoftware();
    QVariantList menus() const;
    // The menu bar's menus, their Window menu following the windows on screen.
    AppMenuModel* menuModel() { return &m_menuModel; }
    // The windows on screen, in a fixed order: welcome, workspace, about.
    QVariantList openWindows() const;

    // The windows made so far; null until first needed.
    QQuickWindow* welcomeWindow() const { return m_welcome.get(); }
    QQuickWindow* mainWindow() const { return m_main.get(); }
    QQuickWindow* aboutWindow() const { return m_about.get(); }

    // Launching: the welcome window comes up (unless told not to: files are known to be on
    // their way); files asked for meanwhile wait.
    void willFinishLaunching(bool showWelcome = true);
    // Launching has finished: the welcome screen turns ready, and waiting files bring the
    // workspace forward and are opened in one call.
    void didFinishLaunching();
    // The desktop asks to open files: now, or once launching has finished.
    void openRequest(const Urls& urls);
    // A launch without files while running: a window comes forward if none is on screen.
    void reopen();
    // The token of the request about to be handled: the next window brought forward uses
    // it, and a request that brings none forward still completes its startup.
    void setLaunchToken(LaunchToken token) { m_launchToken = std::move(token); }
    // Quit, unless an operation runs: then the workspace comes forward with a beep.
    Q_INVOKABLE void terminate();

    Q_INVOKABLE void presentWelcome();
    Q_INVOKABLE void showMain();
    Q_INVOKABLE void openFiles();
    Q_INVOKABLE void showAbout();
    // The open panel; the chosen files are opened in the workspace as it stands.
    Q_INVOKABLE void pick();
    // Minimises every window of the application.
    Q_INVOKABLE void hide();
    // The welcome window's drop target: brings the workspace forward and opens the files.
    Q_INVOKABLE void importFiles(const QList<QUrl>& urls);
    // The workspace window's drop target: opens the local files among the URLs.
    Q_INVOKABLE void openUrls(const QList<QUrl>& urls);
    // Opens the maker's website in the browser.
    Q_INVOKABLE void openWebsite();
    // A menu item or its shortcut: command is an AppCommand's number.
    Q_INVOKABLE void trigger(int command);
    Q_INVOKABLE void bringToFront(QObject* window);

signals:
    void openWindowsChanged();
    // Quitting was allowed: the event loop should end.
    void terminating();
    // The preview's player cannot start, so the workspace cannot show; with the reason.
    void playerFailed(const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes a view of the shell's own, handing it this application; null when it fails.
    QObject* makeView(const QString& view, QString& errors);
    QQuickWindow* makeWindow(const QString& view);
    // A window of one size, centred, closable, with the given further title-bar buttons.
    QQuickWindow* makeFixedWindow(const QString& view, const QString& title, QSize size,
                                  Qt::WindowFlags buttons);
    // The workspace window, made on first use; null when its player cannot start.
    QQuickWindow* workspaceWindow();
    // The workspace to the front and active, then the welcome window hidden.
    void bringWorkspaceForward();
    void orderFront(QWindow* window);
    // A window asks to close: refused with a beep for a busy workspace, else hidden, and
    // quitting follows when it was the last one on screen.
    void closeRequested(QQuickWindow* window);
    void sendToFocusedItem(const char* method);
    bool anyWindowVisible(bool countMinimised) const;
    QList<QWindow*> windowsOnScreen() const;
    void saveWorkspaceFrame();

    Desktop& m_desktop;
    QQmlEngine& m_engine;
    Workbench m_workbench;
    WelcomeState m_welcomeState;
    WindowFrame m_workspaceFrame;
    SnappingSetting m_snapping;
    QString m_version;
    std::vector<AppMenu> m_menus;
    AppMenuModel m_menuModel;
    // After the Workbench, so that the views that show it go first.
    std::unique_ptr<QQuickWindow> m_main;
    std::unique_ptr<QQuickWindow> m_about;
    std::unique_ptr<QQuickWindow> m_welcome;
    // The menus' shortcuts, for every window.
    std::unique_ptr<QObject> m_shortcuts;
    Urls m_pending;
    LaunchToken m_launchToken;
    QTimer m_frameSaver;
};
