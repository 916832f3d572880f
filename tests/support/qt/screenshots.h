// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDir>
#include <QImage>
#include <QObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QString>
#include <QTest>

// Saves a picture a view test took as name.png in the folder PLONTRIM_SCREENSHOTS names,
// for people to look at; nothing when it is not set.
inline void keepScreenshot(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("PLONTRIM_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name + ".png"));
}

// What the window shows. The software scene graph's own grab leaves out textures made
// during the frame (the preview's picture comes out white), so there the picture is read
// from the screen, once a frame drawn since has reached it: the test process's own X
// server, where no other program's window covers it.
inline QImage windowPicture(QQuickWindow& window) {
    if (!window.rendererInterface() ||
        window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return window.grabWindow();
    bool drawn = false;
    const QMetaObject::Connection watch =
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { drawn = true; });
    window.update();
    static_cast<void>(QTest::qWaitFor([&] { return drawn; }, 5000));
    QObject::disconnect(watch);
    return window.screen()->grabWindow(window.winId()).toImage();
}
