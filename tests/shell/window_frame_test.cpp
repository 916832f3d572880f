// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/window_frame.h"

#include <gtest/gtest.h>

namespace {

// Runs centredFrame over a table of window sizes, minimums, margins and screen areas, and compares
// the resulting rectangle exactly. Each row is one parameter of the fixture, and its name becomes
// the suffix of the test's name. The rows cover a size that fits, one that is cut to the area, and
// a minimum that is larger than the area.
struct Case {
    const char* name;
    QSize size;
    QSize minimum;
    QMargins margins;
    QRect area;
    QRect expected;
};

class CentredFrame : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(CentredFrame, FitsTheAreaAndCentresInIt) {
    const Case& row = GetParam();
    // The expected rectangle excludes the margins. In PanelAndTitleBar the height is 688 - 30 - 1
    // = 657 and the top is 32 + 30 = 62; the framed width is 942, so the left is (1280 - 942) / 2
    // + 1 = 170.
    EXPECT_EQ(centredFrame(row.size, row.minimum, row.margins, row.area), row.expected);
}

// The workspace is 940 by 690 plus its menu bar; its minimum is smaller.
INSTANTIATE_TEST_SUITE_P(
    Windows, CentredFrame,
    ::testing::Values(
        Case{"RoomyScreen", {940, 720}, {760, 560}, {}, {0, 0, 1920, 1080}, {490, 180, 940, 720}},
        Case{"Screen1280x720", {940, 730}, {760, 560}, {}, {0, 0, 1280, 720}, {170, 0, 940, 720}},
        Case{"PanelAndTitleBar",
             {940, 730},
             {760, 560},
             {1, 30, 1, 1},
             {0, 32, 1280, 688},
             {170, 62, 940, 657}},
        Case{"EvenTheMinimumIsTooLarge",
             {940, 730},
             {760, 560},
             {},
             {100, 50, 640, 480},
             {100, 50, 760, 560}},
        Case{"FixedSizeStaysAsItIs",
             {770, 418},
             {770, 418},
             {},
             {0, 0, 1280, 720},
             {255, 151, 770, 418}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
