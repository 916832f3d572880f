// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/waveform_item.h"

#include "tool/flat_rects_picture.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>

#include <algorithm>
#include <cmath>
#include <vector>

// Draws an audio envelope as bars one pixel wide, with a bar for each pixel column that has known
// audio. columnExtents turns the envelope into bars, and updatePaintNode turns those into either a
// list of flat rectangles or two triangles per bar in a single geometry node, as
// drawsCustomGeometry decides. A change of width, height or colour schedules a repaint, and the
// bars are worked out afresh each time.
WaveformItem::WaveformItem(QQuickItem* parent) : TimelinePreviewItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, &QQuickItem::update);
    connect(this, &QQuickItem::heightChanged, this, &QQuickItem::update);
    connect(this, &WaveformItem::colorChanged, this, &QQuickItem::update);
}

QSGNode* WaveformItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const std::vector<Extent> extents = columnExtents();
    if (!drawsCustomGeometry(*this)) {
        std::vector<FlatRect> rects;
        for (const Extent& e : extents)
            rects.push_back({QRectF(e.x, e.top, 1, e.bottom - e.top), m_color});
        return flatRectsPictureNode(*this, old, rects);
    }
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // Ownership flags make the node delete its geometry, and below its material, when it is
        // itself deleted.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGFlatColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    static_cast<QSGFlatColorMaterial*>(node->material())->setColor(m_color);
    QSGGeometry* geometry = node->geometry();
    // Six vertices make the two triangles of a bar, so 300 bars take 1800. Without bars the count
    // is 0 and the node draws nothing.
    geometry->allocate(static_cast<int>(extents.size()) * 6);
    auto* vertex = geometry->vertexDataAsPoint2D();
    for (const Extent& e : extents)
        for (auto [px, py] : {std::pair{e.x, e.top},
                              {e.x + 1, e.top},
                              {e.x, e.bottom},
                              {e.x + 1, e.top},
                              {e.x + 1, e.bottom},
                              {e.x, e.bottom}})
            (vertex++)->set(px, py);
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}

std::vector<WaveformItem::Extent> WaveformItem::columnExtents() const {
    const AudioEnvelope* envelope = preview() ? preview()->envelope() : nullptr;
    const int columns = envelope ? std::max(0, static_cast<int>(std::floor(width()))) : 0;
    std::vector<Extent> extents;
    const float middle = static_cast<float>(height() / 2);
    for (int x = 0; x < columns; ++x) {
        // Multiplying before dividing spreads the rounding: with 1000 envelope columns over 300
        // pixels, pixels 0, 1 and 2 cover 0-2, 3-5 and 6-9. With fewer envelope columns than
        // pixels, from + 1 keeps the range from being empty, so neighbouring pixels share a
        // column.
        const size_t from = static_cast<size_t>(x) * envelope->columns() / columns;
        const size_t to =
            std::max(from + 1, static_cast<size_t>(x + 1) * envelope->columns() / columns);
        // Starting with low above high marks "nothing known yet"; if that still holds after the
        // loop, the pixel gets no bar.
        float low = 1, high = -1;
        for (size_t c = from; c < to && c < envelope->columns(); ++c)
            if (envelope->known(c)) {
                low = std::min(low, envelope->low[c]);
                high = std::max(high, envelope->high[c]);
            }
        // At least a hairline, so silence reads as a line rather than a gap.
        if (low <= high)
            extents.push_back({static_cast<float>(x), middle - std::max(high, 0.02f) * middle,
                               middle - std::min(low, -0.02f) * middle});
    }
    return extents;
}
