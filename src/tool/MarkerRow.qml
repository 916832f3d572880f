// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import PlonTrim

// The two trim points as text, how cuts fall, and the switch between keyframes and frames.
RowLayout {
  id: row
  required property ToolView tool

  Label {
    objectName: "markerText"
    text: "Start " + row.tool.startLabel + "   ·   End " + row.tool.endLabel
    color: PlonStyle.muted
    font.pixelSize: 11
  }
  Item {
    Layout.fillWidth: true
  }
  Label {
    objectName: "snapNote"
    text: row.tool.snapNote
    color: PlonStyle.muted
    font.pixelSize: 11
    // Gives way, elided, only when the row is too narrow for both texts.
    elide: Text.ElideRight
    Layout.preferredWidth: implicitWidth
    Layout.minimumWidth: 0
  }
  PlonSwitch {
    objectName: "snapSwitch"
    text: "Snap to keyframes"
    checked: row.tool.snapping
    onToggled: row.tool.snapping = checked
    Layout.leftMargin: 8
  }
}
