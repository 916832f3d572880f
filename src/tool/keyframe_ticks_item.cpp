// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/keyframe_ticks_item.h"

#include "tool/flat_rects_picture.h"
#include "tool/keyframe_tick_layout.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <array>

// Keeps a list of ticks that is laid out again when the tool, its bar or the item's width changes,
// and turns it into a scene-graph node when a frame is drawn. Colours do not affect the layout, so
// changing one only asks for a repaint. Painting takes one of two routes, coloured triangles or a
// ready picture, and each reuses the node it returned before.
KeyframeTicksItem::KeyframeTicksItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    connect(this, &QQuickItem::widthChanged, this, &KeyframeTicksItem::layOut);
    connect(this, &KeyframeTicksItem::appearanceChanged, this, &QQuickItem::update);
}

void KeyframeTicksItem::setTool(ToolView* tool) {
    if (m_tool == tool)
        return;
    // Cut the old tool off first, or its bar changes would go on causing layouts here.
    if (m_tool)
        disconnect(m_tool, nullptr, this, nullptr);
    m_tool = tool;
    if (m_tool)
        connect(m_tool, &ToolView::barChanged, this, &KeyframeTicksItem::layOut);
    layOut();
    emit toolChanged();
}

void KeyframeTicksItem::layOut() {
    m_ticks.clear();
    // Without a tool or a selection the list stays empty, but the signal and the update below
    // still go out, so old ticks disappear.
    const std::optional<size_t> index =
        m_tool ? m_tool->project().selectedIndex() : std::optional<size_t>();
    if (index) {
        const TrimClip& clip = m_tool->project().clips[*index];
        // The loop tests i + 1 instead of taking 1 from the size, which would wrap round for an
        // empty list.
        std::vector<double> seconds;
        // The last entry is the track's end, not a keyframe.
        for (size_t i = 0; i + 1 < clip.keyframes.size(); ++i)
            seconds.push_back(clip.keyframes[i].seconds());
        m_ticks = keyframeTicks(seconds, {clip.first.seconds(), clip.last.seconds(), width()},
                                clip.start.seconds(), clip.end.seconds());
    }
    emit ticksChanged();
    update();
}

QSGNode* KeyframeTicksItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // Each route casts the old node to its own type, so this answer must not change while a node
    // lives.
    if (!drawsCustomGeometry(*this)) {
        std::vector<FlatRect> rects;
        for (const KeyframeTick& tick : m_ticks)
            rects.push_back(
                {QRectF(tick.x - 0.5, 0, 1, height()), tick.inRange ? m_color : m_quietColor});
        return flatRectsPictureNode(*this, old, rects);
    }
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // Each tick a 1-point-wide rectangle of two triangles: lines have no width to rely on.
    QSGGeometry* geometry = node->geometry();
    // Six vertices a tick, as the triangles share none: ten ticks take 60.
    geometry->allocate(static_cast<int>(m_ticks.size()) * 6);
    auto* vertex = geometry->vertexDataAsColoredPoint2D();
    const float h = static_cast<float>(height());
    // The vertex colour material blends premultiplied colours, so white at alpha 70 becomes about
    // 70 in each channel.
    auto premultiplied = [](const QColor& c) {
        const float a = static_cast<float>(c.alphaF());
        return std::array<uchar, 4>{
            static_cast<uchar>(c.red() * a), static_cast<uchar>(c.green() * a),
            static_cast<uchar>(c.blue() * a), static_cast<uchar>(c.alpha())};
    };
    const auto loud = premultiplied(m_color);
    const auto quiet = premultiplied(m_quietColor);
    for (const KeyframeTick& tick : m_ticks) {
        const auto& c = tick.inRange ? loud : quiet;
        // Centred on the position: a tick at 50 covers 49.5 to 50.5.
        const float left = static_cast<float>(tick.x) - 0.5f;
        const float right = left + 1;
        for (auto [x, y] :
             {std::pair{left, 0.f}, {right, 0.f}, {left, h}, {right, 0.f}, {right, h}, {left, h}})
            (vertex++)->set(x, y, c[0], c[1], c[2], c[3]);
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
