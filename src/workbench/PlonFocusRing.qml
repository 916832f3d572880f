// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import PlonTrim

// The ring in the accent around the control that keyboard focus was moved to; a click
// moves focus without drawing it.
Rectangle {
  required property Item control
  required property bool shown
  property real cornerRadius: PlonStyle.buttonRadius

  objectName: "focusRing"
  parent: control
  anchors.fill: parent
  anchors.margins: -3
  radius: cornerRadius + 3
  color: "transparent"
  border.width: 2
  border.color: PlonStyle.accent
  visible: shown
  Accessible.ignored: true
}
