// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/tone_curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// ST 2084's own table: signal values of a few lights.
TEST(ToneCurve, PqSignalsAreSt2084s) {
    for (const auto& [light, signal] : {std::pair{0.0, 0.0},
                                        {0.1, 0.0623},
                                        {100.0, 0.5081},
                                        {203.0, 0.5807},
                                        {1000.0, 0.7518},
                                        {10000.0, 1.0}}) {
        EXPECT_NEAR(pqFromLight(light), signal, 5e-4) << light;
        EXPECT_NEAR(lightFromPq(pqFromLight(light)), light, light * 1e-9 + 1e-9) << light;
    }
}

// A 1000 cd/m² grade onto a 203 cd/m² target: the knee is where the PQ signal is
// 1.5 × 0.772 − 0.5 of the source's peak, about 88 cd/m².
TEST(ToneCurve, LeavesTheShadowsAndRollsTheHighlightsOffIntoThePeak) {
    const ToneCurve curve(1000, 203);
    for (double light : {0.01, 1.0, 26.0, 80.0})
        EXPECT_NEAR(curve.map(light), light, light * 1e-9) << light;
    EXPECT_NEAR(curve.map(1000), 203, 1e-6);
    // Above the source's peak the target's peak stays.
    EXPECT_NEAR(curve.map(4000), 203, 1e-6);
    // Every highlight brighter than the one below it, and none beyond the peak.
    double before = curve.map(80);
    for (double light = 81; light < 1000; light += 1) {
        const double mapped = curve.map(light);
        EXPECT_GT(mapped, before) << light;
        EXPECT_LE(mapped, 203) << light;
        before = mapped;
    }
    // Diffuse white and a 400 cd/m² highlight stay apart, below the peak.
    EXPECT_NEAR(curve.map(203), 159, 2);
    EXPECT_LT(curve.map(203) + 20, curve.map(400));
    EXPECT_LT(curve.map(400), 200);
}

TEST(ToneCurve, ASourceNoBrighterThanTheTargetIsLeftAlone) {
    const ToneCurve curve(150, 203);
    for (double light : {1.0, 100.0, 150.0})
        EXPECT_NEAR(curve.map(light), light, light * 1e-9) << light;
    EXPECT_NEAR(curve.map(500), 203, 1e-6);
}

// The table the tone-mapping reads gives the curve within a fraction of a per cent, from
// the deepest shadow to beyond PQ's range, in units of the target's white.
TEST(ToneCurve, TheTableFollowsTheCurve) {
    for (double peak : {1000.0, 4000.0}) {
        ToneCurve curve(peak, 203);
        curve.tabulate(203);
        for (double linear = 1e-6; linear < 100; linear *= 1.07) {
            const double exact = curve.map(linear * 203) / 203;
            const double tabled = curve.gain(static_cast<float>(linear)) * linear;
            EXPECT_NEAR(tabled, exact, exact * 2e-3) << peak << " at " << linear;
        }
        EXPECT_EQ(curve.gain(0), 1);
        EXPECT_EQ(curve.gain(-1), 1);
    }
}

} // namespace
