// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import PlonTrim

// The one button look: secondary by default, primary for the main action of a screen.
// Keyboard focus moved here by Tab draws the ring, and only then do Return, Enter and
// Space press the button: otherwise Return answers a sheet's default button and Space
// plays and pauses, whatever was last clicked.
Button {
  id: control
  property bool primary: false
  readonly property color shadowColor: PlonStyle.buttonShadow(primary, enabled)

  // The accessibility press, listed once (the button role lists it) and refused while
  // disabled, as a click is.
  function accessiblePressAction() {
    if (control.enabled)
      control.clicked();
  }

  Keys.onShortcutOverride: (event) => event.accepted = control.visualFocus
                                                      && PlonStyle.pressesFocused(event.key)
  Keys.onPressed: (event) => {
    if (!PlonStyle.pressesFocused(event.key))
      return;
    if (!control.visualFocus) {
      // No ring: the key is not this button's.
      event.accepted = event.key === Qt.Key_Space;
      return;
    }
    if (event.key !== Qt.Key_Space) {
      event.accepted = true;
      control.accessiblePressAction();
    }
  }

  font.pixelSize: PlonStyle.buttonFontSize
  font.weight: Font.DemiBold
  leftPadding: PlonStyle.buttonPadding
  rightPadding: PlonStyle.buttonPadding
  topPadding: 0
  bottomPadding: 0
  implicitWidth: implicitContentWidth + leftPadding + rightPadding
  implicitHeight: Math.max(PlonStyle.buttonMinHeight, implicitContentHeight)
  opacity: PlonStyle.buttonOpacity(enabled, down)

  contentItem: Text {
    text: control.text
    font: control.font
    color: PlonStyle.buttonForeground(control.primary)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
  }

  background: Item {
    implicitHeight: PlonStyle.buttonMinHeight

    // The glow under the face, blurred once per change of the face.
    SoftShadowItem {
      objectName: "buttonShadow"
      visible: control.shadowColor.a > 0
      anchors.fill: parent
      anchors.margins: -reach
      color: control.shadowColor
      blurRadius: PlonStyle.shadowRadius
      offset: Qt.point(0, PlonStyle.shadowOffset)
      cornerRadius: PlonStyle.buttonRadius
    }
    PlonGradientFill {
      anchors.fill: parent
      visible: control.primary
      gradientSpec: PlonStyle.actionFill
      radius: PlonStyle.buttonRadius
    }
    Rectangle {
      anchors.fill: parent
      visible: !control.primary
      color: PlonStyle.raised
      radius: PlonStyle.buttonRadius
    }

    Rectangle {
      anchors.fill: parent
      color: "transparent"
      radius: PlonStyle.buttonRadius
      border.width: 1
      border.color: PlonStyle.buttonBorder(control.primary)
    }
  }

  PlonFocusRing {
    control: control
    shown: control.visualFocus
  }
}
