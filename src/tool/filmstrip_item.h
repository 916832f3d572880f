// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tool/timeline_preview_item.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

class QSGSimpleTextureNode;

// The selected clip's filmstrip: each slot's thumbnail as it arrives, filling its slot
// (cropped to it), a slot whose picture is not made yet left empty. Tells the preview its
// size, so that the slots fit.
class FilmstripItem : public TimelinePreviewItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit FilmstripItem(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void tellSize();

    // Per slot, the node drawing its picture and which picture its texture holds; touched
    // only while the scene graph syncs (the main thread waits then).
    struct SlotNode {
        QSGSimpleTextureNode* node = nullptr;
        qint64 picture = 0;
    };
    std::vector<SlotNode> m_slotNodes;
};
