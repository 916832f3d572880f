// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import PlonTrim

// Fills its bounds, rounded by radius, with a PlonGradient (or a map of its colors, start
// and end): evenly spaced colours from the start to the end point in unit coordinates.
GradientFillItem {
  property var gradientSpec
  gradient: gradientSpec
}
