// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/timeline_preview_item.h"

TimelinePreviewItem::TimelinePreviewItem(QQuickItem* parent) : QQuickItem(parent) {
    // Qt Quick calls updatePaintNode only on items with this flag; without it a derived drawing
    // would stay blank.
    setFlag(ItemHasContents);
}

void TimelinePreviewItem::setPreview(TimelinePreview* preview) {
    if (m_preview == preview)
        return;
    // Otherwise the replaced preview, if still alive, would go on redrawing this item.
    if (m_preview)
        disconnect(m_preview, nullptr, this, nullptr);
    m_preview = preview;
    if (m_preview) {
        connect(m_preview, &TimelinePreview::stripChanged, this, [this] { contentChanged(); });
        connect(m_preview, &TimelinePreview::envelopeChanged, this, [this] { contentChanged(); });
    }
    contentChanged();
    emit previewChanged();
}
