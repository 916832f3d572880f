// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/filmstrip_item.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTransformNode>

FilmstripItem::FilmstripItem(QQuickItem* parent) : TimelinePreviewItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, &FilmstripItem::tellSize);
    connect(this, &QQuickItem::heightChanged, this, &FilmstripItem::tellSize);
    connect(this, &TimelinePreviewItem::previewChanged, this, &FilmstripItem::tellSize);
}

void FilmstripItem::itemChange(ItemChange change, const ItemChangeData& value) {
    TimelinePreviewItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        tellSize();
}

void FilmstripItem::tellSize() {
    if (preview() && window())
        preview()->setStripSize(width(), height(), window()->effectiveDevicePixelRatio());
}

QSGNode* FilmstripItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (!old)
        m_slotNodes.clear(); // a new scene graph: every node is made again
    if (!preview() || preview()->slotCount() == 0 || width() <= 0) {
        delete old;
        m_slotNodes.clear();
        return nullptr;
    }
    // A transform node (identity) holds the slots: the software renderer places a node
    // that joins later by its nearest transform, clip or opacity ancestor, and would draw
    // one under a plain node at the window's origin.
    QSGNode* strip = old ? old : new QSGTransformNode;
    const auto slotTotal = static_cast<size_t>(preview()->slotCount());
    // One texture node per slot whose picture is made, kept while that picture stays the
    // same: a picture that arrives uploads itself alone.
    auto drop = [&](SlotNode& slot) {
        if (slot.node) {
            strip->removeChildNode(slot.node);
            delete slot.node;
        }
        slot = {};
    };
    for (size_t slot = slotTotal; slot < m_slotNodes.size(); ++slot)
        drop(m_slotNodes[slot]);
    m_slotNodes.resize(slotTotal);
    const double slotWidth = width() / static_cast<double>(slotTotal);
    for (size_t slot = 0; slot < slotTotal; ++slot) {
        const QImage image = preview()->slotImage(static_cast<int>(slot));
        SlotNode& shown = m_slotNodes[slot];
        if (image.isNull()) {
            drop(shown);
            continue;
        }
        const bool added = shown.node != nullptr;
        if (!added) {
            shown.node = new QSGSimpleTextureNode;
            shown.node->setOwnsTexture(true);
            shown.node->setFiltering(QSGTexture::Linear);
        }
        if (shown.picture != image.cacheKey() || !shown.node->texture()) {
            shown.node->setTexture(window()->createTextureFromImage(image));
            shown.picture = image.cacheKey();
        }
        shown.node->setRect(QRectF(static_cast<double>(slot) * slotWidth, 0, slotWidth, height()));
        // The middle of the picture, at the slot's shape.
        const double wanted = image.height() * slotWidth / height();
        const double cropped = std::min<double>(image.width(), wanted);
        shown.node->setSourceRect(
            QRectF((image.width() - cropped) / 2, 0, cropped, image.height()));
        // Only a node with its texture joins the tree: the software renderer reads a new
        // node's picture at once.
        if (!added)
            strip->appendChildNode(shown.node);
    }
    return strip;
}
