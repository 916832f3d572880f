// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/thumbnail_picture_item.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>

#include <cmath>

// Asks the preview for the nearest finished picture on every repaint and stores only the time it
// wants. A new time and changed content take the same route: a repaint and a signal that the shown
// keyframe may differ.
ThumbnailPictureItem::ThumbnailPictureItem(QQuickItem* parent) : TimelinePreviewItem(parent) {}

void ThumbnailPictureItem::setSeconds(double seconds) {
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    contentChanged();
    emit secondsChanged();
}

double ThumbnailPictureItem::shownSeconds() const {
    return preview() ? preview()->nearestImageSeconds(m_seconds)
                     : std::numeric_limits<double>::quiet_NaN();
}

void ThumbnailPictureItem::contentChanged() {
    update();
    emit shownChanged();
}

QSGNode* ThumbnailPictureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // Built anew each time, so the old node goes first, also when nothing is drawn.
    delete old;
    const QImage image = preview() ? preview()->nearestImage(m_seconds) : QImage();
    if (image.isNull() || width() <= 0 || height() <= 0)
        return nullptr;
    auto* node = new QSGSimpleTextureNode;
    node->setOwnsTexture(true);
    node->setTexture(window()->createTextureFromImage(image));
    node->setFiltering(QSGTexture::Linear);
    node->setRect(QRectF(0, 0, width(), height()));
    // The part of the picture with the item's shape, centred: 160 by 90 in a square item wants 90
    // columns, starting at 35.
    const double wanted = image.height() * width() / height();
    const double cropped = std::min<double>(image.width(), wanted);
    node->setSourceRect(QRectF((image.width() - cropped) / 2, 0, cropped, image.height()));
    return node;
}
