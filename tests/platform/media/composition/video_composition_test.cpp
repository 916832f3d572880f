// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/composition/video_composition.h"

#include <gtest/gtest.h>

namespace {

// Checks two lookups by time: the transform of a layer, which is the identity until one is set,
// and the instruction whose range holds a given time.
TEST(VideoComposition, LayerTransformHoldsFromItsTimeUntilTheNext) {
    VideoCompositionLayerInstruction layer(1);
    EXPECT_TRUE(layer.transformAt(CMTime::zero()).isIdentity());
    const CGAffineTransform turn{0, 1, -1, 0, 1080, 0};
    const CGAffineTransform fit = CGAffineTransform::scale(0.5, 0.5);
    // The later time is set first, so the lookup can't depend on the order of the calls.
    layer.setTransform(fit, CMTime::make(2, 1));
    layer.setTransform(turn, CMTime::make(0, 1));
    EXPECT_EQ(layer.transformAt(CMTime::make(1, 1)), turn);
    EXPECT_EQ(layer.transformAt(CMTime::make(2, 1)), fit);
    EXPECT_EQ(layer.transformAt(CMTime::make(100, 1)), fit);
    // 4000/2000 is the same time as 2/1, so this replaces the transform set there and the ramp
    // keeps two entries.
    layer.setTransform(turn, CMTime::make(4000, 2000));
    EXPECT_EQ(layer.transformRamp().size(), 2u);
    EXPECT_EQ(layer.transformAt(CMTime::make(3, 1)), turn);
}

TEST(VideoComposition, FindsTheInstructionHoldingATime) {
    VideoComposition composition{{1080, 1920}, CMTime::make(2000, 60000), {}};
    composition.instructions.push_back({CMTimeRange::make(CMTime::zero(), CMTime::make(2, 1)), {}});
    composition.instructions.push_back(
        {CMTimeRange::make(CMTime::make(2, 1), CMTime::make(3, 1)), {}});
    // Ranges leave out their end: 1.999 is in the first, 2 already in the second, and 5, where the
    // second ends, in none.
    EXPECT_EQ(composition.instructionAt(CMTime::make(1999, 1000)), &composition.instructions[0]);
    EXPECT_EQ(composition.instructionAt(CMTime::make(2, 1)), &composition.instructions[1]);
    EXPECT_EQ(composition.instructionAt(CMTime::make(5, 1)), nullptr);
}

} // namespace
