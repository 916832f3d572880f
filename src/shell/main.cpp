// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/in_flight_journal.h"
#include "platform/base/process_settings.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/launch_token.h"
#include "platform/desktop/scene_graph_choice.h"
#include "platform/desktop/system_desktop.h"
#include "shell/app_command_line.h"
#include "shell/app_delegate.h"
#include "shell/export_notice.h"
#include "shell/launch_files.h"
#include "shell/player_check.h"
#include "shell/single_instance.h"
#include "tool/tool_descriptor.h"
#include "workbench/qml_module.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QQmlEngine>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Started by the bus, the app waits this long for the request it was started for; then
// it ends rather than linger without a window.
constexpr int busRequestWaitMs = 30000;

// Qt's arguments for the QApplication, which keeps them for its whole life: the program's
// name and Qt's own options, never the files (a file named "-style" stays a file).
class QtArguments {
public:
    QtArguments(const char* program, const QStringList& options) {
        m_storage.emplace_back(program);
        for (const QString& option : options)
            m_storage.push_back(option.toLocal8Bit());
        for (QByteArray& argument : m_storage)
            m_pointers.push_back(argument.data());
        m_pointers.push_back(nullptr);
        m_count = static_cast<int>(m_storage.size());
    }
    int& count() { return m_count; }
    char** values() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_pointers;
    int m_count = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], PlayerCheck::childOption) == 0)
        return PlayerCheck::runChild();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                     : QStringLiteral("plontrim");
    const AppCommandLine line = parseAppCommandLine(arguments);
    switch (line.action) {
    case AppCommandLine::Action::Help:
        std::fputs(appHelpText(program).toLocal8Bit().constData(), stdout);
        return 0;
    case AppCommandLine::Action::Version:
        std::fputs(appVersionText(shortVersion(PLONTRIM_VERSION)).toLocal8Bit().constData(),
                   stdout);
        return 0;
    case AppCommandLine::Action::Refuse:
        std::fputs(appRefusalText(program, line.problem).toLocal8Bit().constData(), stderr);
        return 2;
    case AppCommandLine::Action::Run:
        break;
    }

    // What a run killed before its clean-up left behind goes first.
    removeLeftoversOfEndedRuns();
    // Qt unsets the startup id when the application is made; a hand-off passes it on.
    const LaunchToken token = LaunchToken::fromEnvironment();
    QtArguments qtArguments(argc > 0 ? argv[0] : "plontrim", line.qtOptions);
    QApplication app(qtArguments.count(), qtArguments.values());
    // Before the first window, once the platform in use is known: OpenGL where it is
    // real, Qt's software scene graph where it would only be emulated.
    applySceneGraphChoice();
    applyProcessSettings();
    QApplication::setApplicationName(ToolDescriptor::name);
    QApplication::setOrganizationName(QStringLiteral("PlonTools"));
    QApplication::setApplicationVersion(PLONTRIM_VERSION);
    QGuiApplication::setDesktopFileName(SingleInstance::serviceName);
    // Closing the last window goes through the application, which may refuse to quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const SingleInstance::Files files = launchFiles(line.files, QDir::currentPath());
    SingleInstance instance(QDBusConnection::sessionBus());
    if (instance.claimOrHandOver(files, token))
        return 0;

    QSettings settings;
    SystemDesktop desktop;
    desktop.setSettings(&settings);
    desktop.setRecentFiles(RecentFiles(RecentFiles::userBookmarks(), ToolDescriptor::name,
                                       QStringLiteral("'plontrim %u'")));
    QApplication::setWindowIcon(desktop.applicationIcon());
    registerPlonTrimModule();

    QQmlEngine engine;
    AppDelegate delegate(desktop, engine, settings, shortVersion(PLONTRIM_VERSION));
    delegate.setLaunchToken(token);
    QObject::connect(&delegate, &AppDelegate::terminating, &app, [] { QCoreApplication::exit(0); });
    DesktopNotifications notifications(QDBusConnection::sessionBus(), ToolDescriptor::name,
                                       SingleInstance::serviceName);
    ExportNotice exportNotice(
        delegate.workbench(), notifications,
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
        [&delegate] {
            if (QWindow* workspace = delegate.mainWindow())
                workspace->alert(0);
        });
    // A saved video joins the recently used files; it was written in the folder chosen.
    exportNotice.onSaved([&desktop](const QString& name) {
        if (const auto& folder = desktop.saveFolder().lastChosenFolder())
            desktop.addRecent(*folder / name.toStdU16String());
    });

    // Without a player that starts, the app cannot go on; it finds out once the first
    // window is up, without loading the player here.
    PlayerCheck playerCheck;
    QObject::connect(&playerCheck, &PlayerCheck::failed, &refuseToStart);
    QObject::connect(&delegate, &AppDelegate::playerFailed, &refuseToStart);

    bool launched = false;
    auto launch = [&](const SingleInstance::Files& requested) {
        launched = true;
        // Started by the bus to open files, the workspace is the first window to show.
        delegate.willFinishLaunching(!(line.startedByBus && !requested.empty()));
        if (!requested.empty())
            delegate.openRequest(requested);
        // Launching finishes once the event loop runs, after requests that came meanwhile.
        QTimer::singleShot(0, &delegate, &AppDelegate::didFinishLaunching);
        QTimer::singleShot(0, &playerCheck, &PlayerCheck::startAfterFirstFrame);
    };
    QObject::connect(&instance, &SingleInstance::openRequested, &delegate,
                     [&](const SingleInstance::Files& requested) {
                         desktop.noteOpened(requested);
                         delegate.setLaunchToken(instance.takeLaunchToken());
                         if (launched)
                             delegate.openRequest(requested);
                         else
                             launch(requested);
                     });
    QObject::connect(&instance, &SingleInstance::activateRequested, &delegate, [&] {
        delegate.setLaunchToken(instance.takeLaunchToken());
        if (launched)
            delegate.reopen();
        else
            launch({});
    });
    // Started by the bus, the app shows nothing until the request it was started for
    // arrives (Activate or Open), so no welcome window flashes before the files.
    if (line.startedByBus && instance.owner()) {
        QTimer::singleShot(busRequestWaitMs, &delegate, [&] {
            if (!launched)
                QCoreApplication::exit(0);
        });
    } else {
        desktop.noteOpened(files);
        launch(files);
    }
    return QApplication::exec();
}
