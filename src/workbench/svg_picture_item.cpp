// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/svg_picture_item.h"

#include <QPainter>
#include <QSvgRenderer>

SvgPictureItem::SvgPictureItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void SvgPictureItem::setSource(const QUrl& source) {
    if (source == m_source)
        return;
    m_source = source;
    update();
    emit sourceChanged();
}

QString SvgPictureItem::filePath(const QUrl& url) {
    // Turns qrc:/icons/a.svg into :/icons/a.svg. An address that is neither a resource nor a local
    // file gives an empty string.
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

void SvgPictureItem::paint(QPainter* painter) {
    QSvgRenderer renderer(filePath(m_source));
    // With no readable document, as for an empty source, nothing is drawn and the item stays
    // transparent.
    if (!renderer.isValid())
        return;
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(painter, QRectF(0, 0, width(), height()));
}
