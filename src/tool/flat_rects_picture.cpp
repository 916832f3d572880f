// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/flat_rects_picture.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <cmath>

// Paints flat rectangles into an image that the scene graph shows as a texture, and tells from the
// window's graphics API whether an item needs that. An item without a window or renderer interface
// counts as drawing custom geometry. The old node is cast unchecked, so it must be one made here.
bool drawsCustomGeometry(const QQuickItem& item) {
    const QQuickWindow* window = item.window();
    return !window || !window->rendererInterface() ||
           window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
}

QSGNode* flatRectsPictureNode(QQuickItem& item, QSGNode* old, const std::vector<FlatRect>& rects) {
    QQuickWindow* window = item.window();
    const qreal ratio = window ? window->effectiveDevicePixelRatio() : 1;
    // Rounded up so a fractional edge keeps its pixels: 100.5 points at ratio 1.5 are 150.75, so
    // 151.
    const QSize pixels(static_cast<int>(std::ceil(item.width() * ratio)),
                       static_cast<int>(std::ceil(item.height() * ratio)));
    if (!window || pixels.isEmpty()) {
        delete old;
        return nullptr;
    }
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the picture becomes a texture.
        QPainter painter(&picture);
        painter.scale(ratio, ratio);
        for (const FlatRect& flat : rects)
            painter.fillRect(flat.rect, flat.color);
    }
    auto* node = static_cast<QSGImageNode*>(old);
    const bool added = node != nullptr;
    if (!added) {
        node = window->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Nearest);
    }
    node->setTexture(window->createTextureFromImage(picture));
    node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(pixels)));
    node->setRect(QRectF(0, 0, item.width(), item.height()));
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}
