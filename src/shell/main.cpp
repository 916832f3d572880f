#include "platform/player/mpv_handle.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("PlonTrim");
    QApplication::setApplicationVersion(PLONTRIM_VERSION);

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
    engine.load(QUrl("qrc:/plontrim/shell/Main.qml"));
    return QApplication::exec();
}
