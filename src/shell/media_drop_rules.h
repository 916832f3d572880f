// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What a drop target takes from a drag: local file URLs only, in the order the drag lists
// them. Folders are files too; which files are usable is the receiver's business.
class MediaDropRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The drag carries at least one local file, so the target lights up for it.
    Q_INVOKABLE static bool carriesFiles(const QList<QUrl>& urls);
    // The local file URLs among urls, in their order.
    Q_INVOKABLE static QList<QUrl> fileUrls(const QList<QUrl>& urls);
};
