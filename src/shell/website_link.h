// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The markup of a link to the maker's website for a styled text: the leading and
// trailing texts as they are, the site's name underlined in the accent colour. Every part
// is escaped, so that no text reads as markup.
class WebsiteLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString markup(const QString& leading, const QString& host,
                                      const QString& trailing, const QColor& accent);
};
