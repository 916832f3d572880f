#include "platform/desktop/system_desktop.h"
#include "platform/player/mpv_handle.h"
#include "tool/tool_descriptor.h"
#include "workbench/qml_module.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

#include <cstdio>

int main(int argc, char* argv[]) {
    // The preview draws through mpv's OpenGL renderer; another scene graph (chosen with
    // QT_QUICK_BACKEND) gets mpv's software renderer instead.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    QApplication::setApplicationName(ToolDescriptor::name);
    QApplication::setApplicationVersion(PLONTRIM_VERSION);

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

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(plonTrimView("shell/Main.qml"));
    return QApplication::exec();
}
