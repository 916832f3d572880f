// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import PlonTrim

// The product name as one bold word in two colours.
Row {
  id: root
  property real size: 28

  Repeater {
    model: PlonStyle.titleRuns
    Text {
      required property var modelData
      text: modelData.text
      color: modelData.color
      font.pixelSize: root.size
      font.bold: true
    }
  }
}
