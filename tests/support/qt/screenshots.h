// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDir>
#include <QImage>
#include <QString>

// Saves a picture a view test took as name.png in the folder PLONTRIM_SCREENSHOTS names,
// for people to look at; nothing when it is not set.
inline void keepScreenshot(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("PLONTRIM_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name + ".png"));
}
