// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A scalable picture of the program's own (a resource or a local file), drawn to fit its
// bounds without distortion. It is rendered straight from the document, so showing it
// loads no image format plugin: an Image would have every installed one loaded (and the
// libraries behind them) to look for files by name.
class SvgPictureItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit SvgPictureItem(QQuickItem* parent = nullptr);

    const QUrl& source() const { return m_source; }
    void setSource(const QUrl& source);

    void paint(QPainter* painter) override;

    // The file a picture's address names, as Qt's file classes take it: resources by their
    // ":" path.
    static QString filePath(const QUrl& url);

signals:
    void sourceChanged();

private:
    QUrl m_source;
};
