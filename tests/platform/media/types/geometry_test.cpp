// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/types/geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(CGAffineTransform, ConcatMapsThroughFirstThenSecond) {
    CGAffineTransform translate = CGAffineTransform::translation(10, 0);
    CGAffineTransform scale = CGAffineTransform::scale(2, 3);
    CGPoint p{1, 1};
    // Translating first takes (1, 1) to (11, 1), then scaling gives (22, 3).
    EXPECT_EQ(CGAffineTransform::concat(translate, scale).apply(p), (CGPoint{22, 3}));
    // Scaling first gives (2, 3), and the shift then adds an unscaled 10.
    EXPECT_EQ(CGAffineTransform::concat(scale, translate).apply(p), (CGPoint{12, 3}));
    EXPECT_TRUE(
        CGAffineTransform::concat(CGAffineTransform::identity(), CGAffineTransform{}).isIdentity());
}

TEST(CGAffineTransform, PortraitMatrixTurnsTheFrameUpright) {
    // A 90° clockwise recording: stored 1920x1080, shown 1080x1920.
    CGAffineTransform portrait{0, 1, -1, 0, 1080, 0};
    // The matrix maps (x, y) to (1080 - y, x); without the 1080 shift the frame would lie at
    // negative x.
    CGRect shown = portrait.apply(CGRect::make(0, 0, 1920, 1080));
    EXPECT_EQ(shown, CGRect::make(0, 0, 1080, 1920));
    EXPECT_EQ(portrait.apply(CGPoint{0, 0}), (CGPoint{1080, 0}));
}

TEST(CGAffineTransform, RectGivesAxisAlignedBoundingBox) {
    CGAffineTransform rotate180{-1, 0, 0, -1, 0, 0};
    // Corner (4, 2) lands on (-4, -2) and becomes the origin, so the size stays positive.
    EXPECT_EQ(rotate180.apply(CGRect::make(0, 0, 4, 2)), CGRect::make(-4, -2, 4, 2));
    // A rectangle with a negative size is the same rectangle.
    EXPECT_EQ(CGAffineTransform::identity().apply(CGRect::make(4, 2, -4, -2)),
              CGRect::make(0, 0, 4, 2));
    CGAffineTransform shear{1, 0, 1, 1, 0, 0};
    // Here x becomes x + y, so corner (2, 2) moves to (4, 2) and the box widens to 4.
    EXPECT_EQ(shear.apply(CGRect::make(0, 0, 2, 2)), CGRect::make(0, 0, 4, 2));
}

TEST(CGAffineTransform, EqualityIsExact) {
    // A comparison with a tolerance, or in single precision, would miss this difference.
    EXPECT_NE(CGAffineTransform::scale(1, 1.0000000001), CGAffineTransform::identity());
    EXPECT_EQ(CGAffineTransform::translation(0, 0), CGAffineTransform::identity());
}

} // namespace
