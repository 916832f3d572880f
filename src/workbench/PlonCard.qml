// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import PlonTrim

// Wraps its content as a card: padding on every edge, the card gradient under rounded
// corners, a thin border inside its bounds.
Pane {
  id: card
  padding: PlonStyle.cardPadding

  background: Item {
    PlonGradientFill {
      anchors.fill: parent
      gradientSpec: PlonStyle.cardFill
      radius: PlonStyle.corner
    }
    Rectangle {
      anchors.fill: parent
      color: "transparent"
      radius: PlonStyle.corner
      border.width: 1
      border.color: PlonStyle.border
    }
  }
}
