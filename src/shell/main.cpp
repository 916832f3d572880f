#include "engine/files/in_flight_journal.h"
#include "platform/base/process_settings.h"
#include "platform/desktop/system_desktop.h"
#include "platform/player/mpv_handle.h"
#include "shell/app_delegate.h"
#include "shell/launch_files.h"
#include "shell/single_instance.h"
#include "tool/tool_descriptor.h"
#include "workbench/qml_module.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    // The preview draws through mpv's OpenGL renderer; another scene graph (chosen with
    // QT_QUICK_BACKEND) gets mpv's software renderer instead.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // What a run killed before its clean-up left behind goes first.
    removeLeftoversOfEndedRuns();
    QApplication app(argc, argv);
    applyProcessSettings();
    QApplication::setApplicationName(ToolDescriptor::name);
    QApplication::setOrganizationName(QStringLiteral("PlonTools"));
    QApplication::setApplicationVersion(PLONTRIM_VERSION);
    QGuiApplication::setDesktopFileName(SingleInstance::serviceName);
    // Closing the last window goes through the application, which may refuse to quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const SingleInstance::Files files =
        launchFiles(QCoreApplication::arguments().mid(1), QDir::currentPath());
    SingleInstance instance(QDBusConnection::sessionBus());
    if (instance.claimOrHandOver(files))
        return 0;

    SystemDesktop desktop;
    QApplication::setWindowIcon(desktop.applicationIcon());
    registerPlonTrimModule();

    // Prove the player library starts on this machine before any window needs it.
    try {
        MpvHandle probe = createMpvHandle();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plontrim: %s\n", error.what());
        return 1;
    }

    QQmlEngine engine;
    QSettings settings;
    AppDelegate delegate(desktop, engine, settings, shortVersion(PLONTRIM_VERSION));
    QObject::connect(&delegate, &AppDelegate::terminating, &app, [] { QCoreApplication::exit(0); });
    QObject::connect(&instance, &SingleInstance::openRequested, &delegate,
                     &AppDelegate::openRequest);
    QObject::connect(&instance, &SingleInstance::activateRequested, &delegate,
                     &AppDelegate::reopen);
    delegate.willFinishLaunching();
    if (!files.empty())
        delegate.openRequest(files);
    // Launching finishes once the event loop runs, after requests that came meanwhile.
    QTimer::singleShot(0, &delegate, &AppDelegate::didFinishLaunching);
    return QApplication::exec();
}
