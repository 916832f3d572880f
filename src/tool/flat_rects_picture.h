// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QRectF>

#include <vector>

class QQuickItem;
class QSGNode;

// A rectangle of one colour, in item coordinates.
struct FlatRect {
    QRectF rect;
    QColor color;
};

// Whether the item's scene graph draws nodes of custom geometry; the software one skips
// them, drawing nothing.
bool drawsCustomGeometry(const QQuickItem& item);

// Rectangles of flat colour as one picture the size of the item, in an image node (old, if
// it is one this made): how the items that batch rectangles into triangles show them where
// custom geometry is not drawn. Returns null for an item without size.
QSGNode* flatRectsPictureNode(QQuickItem& item, QSGNode* old, const std::vector<FlatRect>& rects);
