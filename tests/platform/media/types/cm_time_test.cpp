// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/types/cm_time.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();

TEST(CMTime, EqualityIsExactAcrossTimescales) {
    EXPECT_EQ(CMTime::make(1, 3), CMTime::make(20000, 60000));
    EXPECT_NE(CMTime::make(1, 3), CMTime::make(3333, 10000));
    EXPECT_GT(CMTime::make(1, 3), CMTime::make(3333, 10000));
    EXPECT_LT(CMTime::make(1, 3), CMTime::make(3334, 10000));
    // Doubles cannot tell these apart; the cross product can.
    EXPECT_LT(CMTime::make(int64Max - 1, 1000000000), CMTime::make(int64Max, 1000000000));
    EXPECT_EQ(CMTime::make(int64Max, 1).seconds(), CMTime::make(int64Max - 1, 1).seconds());
    EXPECT_NE(CMTime::make(int64Max, 1), CMTime::make(int64Max - 1, 1));
}

TEST(CMTime, TotalOrderPlacesSpecialTimes) {
    // Ascending, as documented: -inf < numeric < +inf < indefinite < invalid.
    const std::vector<CMTime> ascending = {
        CMTime::negativeInfinity(), CMTime::make(-5, 1), CMTime::zero(),
        CMTime::make(1, 600),       CMTime::make(7, 2),  CMTime::positiveInfinity(),
        CMTime::indefinite(),       CMTime::invalid(),
    };
    for (size_t i = 0; i < ascending.size(); ++i)
        for (size_t j = 0; j < ascending.size(); ++j)
            EXPECT_EQ(ascending[i] <=> ascending[j], i <=> j) << i << " vs " << j;

    EXPECT_EQ(CMTime::invalid(), CMTime::make(5, 0)); // a zero timescale is invalid
    CMTime laterEpoch = CMTime::make(0, 1);
    laterEpoch.epoch = 1;
    EXPECT_GT(laterEpoch, CMTime::make(1000, 1));
    EXPECT_LT(laterEpoch, CMTime::invalid());
}

TEST(CMTime, RoundedFlagTakesNoPartInEquality) {
    CMTime rounded = CMTime::make(1, 2);
    rounded.flags |= CMTime::HasBeenRounded;
    EXPECT_EQ(rounded, CMTime::make(1, 2));
}

TEST(CMTime, SecondsAndNumericness) {
    EXPECT_DOUBLE_EQ(CMTime::make(3, 2).seconds(), 1.5);
    EXPECT_TRUE(std::isnan(CMTime::invalid().seconds()));
    EXPECT_TRUE(std::isnan(CMTime::indefinite().seconds()));
    EXPECT_EQ(CMTime::positiveInfinity().seconds(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(CMTime::negativeInfinity().seconds(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(CMTime::make(0, 1).isNumeric());
    for (CMTime special : {CMTime::invalid(), CMTime::indefinite(), CMTime::positiveInfinity(),
                           CMTime::negativeInfinity()})
        EXPECT_FALSE(special.isNumeric()) << special.description();
}

TEST(CMTime, FromSecondsRoundsAtThePreferredTimescaleAndSaysSo) {
    struct Case {
        double seconds;
        int32_t timescale;
        int64_t value;
        bool rounded;
    };
    const Case cases[] = {
        // Exact means the time converts back to the same double.
        {1.5, 60000, 90000, false}, {0.1, 60000, 6000, false}, {1.0 / 3, 60000, 20000, false},
        {-2.5, 2, -5, false},       {0.3, 7, 2, true},         {0.00001, 1000, 0, true},
        {2.5e-4, 1000, 0, true},    {-1.25, 2, -3, true}, // half rounds away from zero
    };
    for (const Case& c : cases) {
        CMTime t = CMTime::fromSeconds(c.seconds, c.timescale);
        EXPECT_EQ(t.value, c.value) << c.seconds;
        EXPECT_EQ(t.timescale, c.timescale) << c.seconds;
        EXPECT_EQ(t.hasBeenRounded(), c.rounded) << c.seconds;
        EXPECT_TRUE(t.isNumeric());
    }
    EXPECT_FALSE(CMTime::fromSeconds(std::nan(""), 600).isValid());
    EXPECT_TRUE(CMTime::fromSeconds(INFINITY, 600).isPositiveInfinity());
    EXPECT_TRUE(CMTime::fromSeconds(-INFINITY, 600).isNegativeInfinity());
    // Too large for the preferred timescale: a coarser one, flagged.
    CMTime huge = CMTime::fromSeconds(1e15, 60000);
    EXPECT_TRUE(huge.isNumeric());
    EXPECT_TRUE(huge.hasBeenRounded());
    EXPECT_LT(huge.timescale, 60000);
    EXPECT_DOUBLE_EQ(huge.seconds(), 1e15);
}

TEST(CMTime, AdditionIsExactAcrossTimescales) {
    CMTime sum = CMTime::make(1, 3) + CMTime::make(1, 6);
    EXPECT_EQ(sum, CMTime::make(1, 2));
    EXPECT_FALSE(sum.hasBeenRounded());
    EXPECT_EQ(CMTime::make(1001, 30000) + CMTime::make(1, 600), CMTime::make(1051, 30000));
    EXPECT_EQ(CMTime::make(9, 1) - CMTime::make(2, 1), CMTime::make(7, 1));
    EXPECT_EQ(CMTime::make(1, 90000) - CMTime::make(1, 44100), CMTime::make(-51, 4410000));
    // Keeps the common timescale so stream times stay in their own units.
    CMTime inBase = CMTime::make(90000, 90000) + CMTime::make(3003, 90000);
    EXPECT_EQ(inBase.timescale, 90000);
    EXPECT_EQ(inBase.value, 93003);
}

TEST(CMTime, AdditionNeverOverflowsSilently) {
    // Large values at one timescale: exact as long as the sum fits.
    CMTime big = CMTime::make(int64Max / 2, 90000);
    EXPECT_EQ(big + big, CMTime::make(int64Max / 2 * 2, 90000));
    EXPECT_FALSE((big + big).hasBeenRounded());

    // The exact sum does not fit 64 bits at its timescale: a coarser one, flagged.
    CMTime nearMax = CMTime::make(int64Max - 10, 1000003); // coprime: no lower terms
    CMTime sum = nearMax + nearMax;
    ASSERT_TRUE(sum.isNumeric());
    EXPECT_TRUE(sum.hasBeenRounded());
    EXPECT_NEAR(sum.seconds() / nearMax.seconds(), 2.0, 1e-12);
    EXPECT_GT(sum, nearMax);

    // Coprime timescales whose common multiple exceeds 32 bits: the nearest time, flagged.
    CMTime odd = CMTime::make(123456789, 2147483647) + CMTime::make(1, 2147483646);
    ASSERT_TRUE(odd.isNumeric());
    EXPECT_TRUE(odd.hasBeenRounded());
    EXPECT_NEAR(odd.seconds(), 123456789.0 / 2147483647 + 1.0 / 2147483646, 1e-9);

    // Beyond every representable time at any timescale: the infinity of its sign.
    CMTime top = CMTime::make(int64Max, 1);
    EXPECT_TRUE((top + top).isPositiveInfinity());
    EXPECT_TRUE((-top - top).isNegativeInfinity());
}

TEST(CMTime, SpecialOperands) {
    CMTime one = CMTime::make(1, 1);
    EXPECT_FALSE((CMTime::invalid() + one).isValid());
    EXPECT_TRUE((CMTime::positiveInfinity() + one).isPositiveInfinity());
    EXPECT_TRUE((one - CMTime::positiveInfinity()).isNegativeInfinity());
    EXPECT_TRUE((CMTime::positiveInfinity() + CMTime::negativeInfinity()).isIndefinite());
    EXPECT_TRUE((CMTime::indefinite() - one).isIndefinite());
    CMTime otherEpoch = one;
    otherEpoch.epoch = 3;
    EXPECT_FALSE((one + otherEpoch).isValid());
}

// A time built field by field, flagged valid but with no positive timescale, is invalid
// in every operation instead of dividing by its timescale.
TEST(CMTime, AValidFlagWithoutATimescaleIsInvalid) {
    const CMTime one = CMTime::make(1, 1);
    for (const int32_t timescale : {0, -1, -600}) {
        SCOPED_TRACE(timescale);
        const CMTime broken{5, timescale, CMTime::Valid, 0};
        EXPECT_FALSE(broken.isValid());
        EXPECT_FALSE(broken.isNumeric());
        EXPECT_FALSE((broken + one).isValid());
        EXPECT_FALSE((one + broken).isValid());
        EXPECT_FALSE((one - broken).isValid());
        EXPECT_FALSE((-broken).isValid());
        EXPECT_FALSE(broken.convertScale(600).isValid());
        EXPECT_TRUE(std::isnan(broken.seconds()));
        EXPECT_EQ(broken, CMTime::invalid());
        EXPECT_GT(broken, CMTime::positiveInfinity());
        EXPECT_EQ(broken.description(), "invalid");
    }
    // The special times keep their zero timescale.
    EXPECT_TRUE(CMTime::positiveInfinity().isValid());
    EXPECT_TRUE(CMTime::indefinite().isValid());
}

TEST(CMTime, ConvertScale) {
    EXPECT_EQ(CMTime::make(1, 3).convertScale(60000).value, 20000);
    EXPECT_TRUE(CMTime::make(1, 3).convertScale(1000).hasBeenRounded());
    EXPECT_FALSE(CMTime::make(1, 2).convertScale(1000).hasBeenRounded());
    EXPECT_EQ(CMTime::make(-1, 3).convertScale(2).value, -1); // -0.667 rounds away from zero
}

} // namespace
