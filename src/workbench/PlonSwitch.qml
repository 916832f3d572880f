// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import PlonTrim

// The one switch look: a capsule filled with the accent when on, its words beside it in
// the caption style. As on PlonButton, only focus moved here by Tab (the ring drawn) lets
// Space, Return and Enter flip it; otherwise Space plays and pauses. Every way of flipping
// it (click, key, the accessibility toggle or press) ends in `toggled`, which the owner
// answers, binding `checked` to its own state.
Switch {
  id: control

  function flip() {
    if (!control.enabled)
      return;
    control.toggle();
    control.toggled();
  }
  function accessibleToggleAction() {
    control.flip();
  }
  function accessiblePressAction() {
    control.flip();
  }

  Keys.onShortcutOverride: (event) => event.accepted = control.visualFocus
                                                      && PlonStyle.pressesFocused(event.key)
  Keys.onPressed: (event) => {
    if (!PlonStyle.pressesFocused(event.key))
      return;
    if (!control.visualFocus) {
      // No ring: the key is not this switch's, and Space does not flip it either.
      event.accepted = event.key === Qt.Key_Space;
      return;
    }
    event.accepted = true;
    if (!event.isAutoRepeat)
      control.flip();
  }
  // The switch's own handling would flip it once more on the release.
  Keys.onReleased: (event) => event.accepted = event.key === Qt.Key_Space

  Accessible.name: text
  font.pixelSize: 11
  spacing: 8
  padding: 2
  opacity: PlonStyle.buttonOpacity(enabled, false)

  indicator: Rectangle {
    objectName: "switchTrack"
    implicitWidth: 28
    implicitHeight: 16
    x: control.leftPadding
    y: control.topPadding + (control.availableHeight - height) / 2
    radius: height / 2
    color: control.checked ? PlonStyle.accent : PlonStyle.raised
    border.width: 1
    border.color: control.checked ? PlonStyle.accent : PlonStyle.border

    Rectangle {
      width: 12
      height: 12
      radius: 6
      y: 2
      x: control.checked ? parent.width - width - 2 : 2
      color: control.checked ? "white" : PlonStyle.muted
      Behavior on x {
        NumberAnimation { duration: 90 }
      }
    }
  }

  contentItem: Text {
    text: control.text
    font: control.font
    color: PlonStyle.muted
    verticalAlignment: Text.AlignVCenter
    leftPadding: control.indicator.width + control.spacing
  }

  PlonFocusRing {
    control: control
    shown: control.visualFocus
    cornerRadius: 6
  }
}
