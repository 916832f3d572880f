// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/types/geometry.h"

#include <algorithm>
#include <array>

// Computes rectangle edges and affine maps in doubles. Edges are ordered by min and max, so a
// width of -4 from x = 10 spans 6 to 10, and mapping a rectangle starts from these edges.
double CGRect::minX() const {
    return std::min(origin.x, origin.x + size.width);
}
double CGRect::maxX() const {
    return std::max(origin.x, origin.x + size.width);
}
double CGRect::minY() const {
    return std::min(origin.y, origin.y + size.height);
}
double CGRect::maxY() const {
    return std::max(origin.y, origin.y + size.height);
}

// The order matters: scaling by 2 and then moving by 10 takes x = 3 to 16, while moving first
// gives 26, as second also scales first's translation.
CGAffineTransform CGAffineTransform::concat(const CGAffineTransform& first,
                                            const CGAffineTransform& second) {
    return {
        first.a * second.a + first.b * second.c,
        first.a * second.b + first.b * second.d,
        first.c * second.a + first.d * second.c,
        first.c * second.b + first.d * second.d,
        first.tx * second.a + first.ty * second.c + second.tx,
        first.tx * second.b + first.ty * second.d + second.ty,
    };
}

CGPoint CGAffineTransform::apply(const CGPoint& point) const {
    return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
}

CGRect CGAffineTransform::apply(const CGRect& rect) const {
    const std::array<CGPoint, 4> corners = {
        apply(CGPoint{rect.minX(), rect.minY()}), apply(CGPoint{rect.maxX(), rect.minY()}),
        apply(CGPoint{rect.minX(), rect.maxY()}), apply(CGPoint{rect.maxX(), rect.maxY()})};
    // Rotation can make any corner the outermost, so all four are compared. Starting from a real
    // corner rather than zero keeps the origin from stretching the box.
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const CGPoint& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    return CGRect::make(left, top, right - left, bottom - top);
}
