// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Plain geometry in doubles, with the conventions of 2D graphics: a point is a row vector
// and a transform maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).

struct CGPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    static CGRect make(double x, double y, double width, double height) {
        return {{x, y}, {width, height}};
    }
    // Edges of the rectangle after negative sizes are turned around.
    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;
    double width() const { return maxX() - minX(); }
    double height() const { return maxY() - minY(); }
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

struct CGAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static CGAffineTransform identity() { return {}; }
    static CGAffineTransform translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static CGAffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Maps through `first`, then through `second`.
    static CGAffineTransform concat(const CGAffineTransform& first,
                                    const CGAffineTransform& second);

    bool isIdentity() const { return *this == identity(); }
    CGPoint apply(const CGPoint& point) const;
    // The axis-aligned bounding box of the transformed rectangle.
    CGRect apply(const CGRect& rect) const;

    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};
