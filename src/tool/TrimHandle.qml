// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import PlonTrim

// One trim handle of the range bar. Its drag starts at the press and reports the
// pointer's position in the bar's coordinates; it never scrubs. With keyboard focus,
// Left and Right move it to the previous and next keyframe instead of stepping a frame.
Rectangle {
  id: handle
  required property ToolView tool
  // The bar the drag is measured in.
  required property Item bar
  required property bool endHandle
  required property real centre
  // Read by the accessibility bridge: the trim point within the clip's span.
  readonly property real value: endHandle ? tool.endSeconds : tool.startSeconds
  readonly property real from: tool.clipFirst
  readonly property real to: tool.clipLast
  readonly property real stepSize: 0
  readonly property string valueText: endHandle ? tool.endLabel : tool.startLabel

  width: 12
  height: 24
  radius: 3
  x: centre - width / 2
  y: 15 - height / 2
  color: PlonStyle.accent
  activeFocusOnTab: true
  Accessible.role: Accessible.Slider
  Accessible.onIncreaseAction: handle.tool.adjustHandle(handle.endHandle, 1)
  Accessible.onDecreaseAction: handle.tool.adjustHandle(handle.endHandle, -1)

  Keys.onShortcutOverride: (event) => event.accepted = event.key === Qt.Key_Left
                                                      || event.key === Qt.Key_Right
  Keys.onLeftPressed: handle.tool.adjustHandle(handle.endHandle, -1)
  Keys.onRightPressed: handle.tool.adjustHandle(handle.endHandle, 1)

  // Only Tab gives a handle focus, so the ring follows focus itself.
  PlonFocusRing {
    control: handle
    shown: handle.activeFocus
    cornerRadius: handle.radius
  }

  MouseArea {
    anchors.fill: parent
    preventStealing: true
    cursorShape: Qt.SizeHorCursor
    function report(mouse: MouseEvent) {
      handle.tool.dragHandle(handle.endHandle, mapToItem(handle.bar, mouse.x, mouse.y).x);
    }
    onPressed: mouse => report(mouse)
    onPositionChanged: mouse => report(mouse)
    onReleased: handle.tool.endHandleDrag()
    onCanceled: handle.tool.endHandleDrag()
  }
}
