// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/huge_pages.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>

namespace {

int hugePagesDisabled() {
    return prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0);
}

TEST(HugePagesOff, HoldsForItsLifetimeAndRestoresWhatWasThere) {
    ASSERT_EQ(hugePagesDisabled(), 0);
    {
        const HugePagesOff outer;
        EXPECT_EQ(hugePagesDisabled(), 1);
        {
            // One inside another leaves them off until the outer one ends.
            const HugePagesOff inner;
            EXPECT_EQ(hugePagesDisabled(), 1);
        }
        EXPECT_EQ(hugePagesDisabled(), 1);
    }
    EXPECT_EQ(hugePagesDisabled(), 0);
}

} // namespace
