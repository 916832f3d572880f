// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import PlonTrim

// The selected clip's timeline: the track, the trimmed range, the playhead and the two
// trim handles (the end handle on top). A press or drag anywhere scrubs the preview; a
// handle's drag sets its trim point instead. Positions come from the ToolView, which
// knows the bar's width.
Item {
  id: bar
  required property ToolView tool

  objectName: "rangeBar"
  implicitHeight: 30
  activeFocusOnTab: true
  Accessible.role: Accessible.Slider
  Accessible.name: "Video position"
  Accessible.description: tool.currentLabel
  // Read by the accessibility bridge: the playhead within the clip's span, and its label.
  readonly property real value: Math.min(tool.current, tool.clipLast)
  readonly property real from: tool.clipFirst
  readonly property real to: tool.clipLast
  readonly property real stepSize: 0
  readonly property string valueText: tool.currentLabel
  Accessible.onIncreaseAction: tool.step(1)
  Accessible.onDecreaseAction: tool.step(-1)

  // Only Tab gives the bar focus; Left and Right then step a frame as everywhere.
  PlonFocusRing {
    control: bar
    shown: bar.activeFocus
    cornerRadius: 4
  }

  Binding {
    target: bar.tool
    property: "barWidth"
    value: bar.width
  }

  MouseArea {
    objectName: "scrubArea"
    anchors.fill: parent
    onPressed: mouse => bar.tool.scrub(mouse.x)
    onPositionChanged: mouse => bar.tool.scrub(mouse.x)
  }

  Rectangle {
    objectName: "track"
    width: bar.width
    height: 5
    radius: 2.5
    y: 15 - height / 2
    color: PlonStyle.border
  }

  Rectangle {
    objectName: "trimmedRange"
    width: Math.max(bar.tool.endX - bar.tool.startX, 1)
    height: 5
    radius: 2.5
    x: (bar.tool.startX + bar.tool.endX) / 2 - width / 2
    y: 15 - height / 2
    color: Qt.rgba(PlonStyle.accent.r, PlonStyle.accent.g, PlonStyle.accent.b, 0.7)
  }

  KeyframeTickLayer {
    tool: bar.tool
    width: bar.width
    height: 12
    y: 15 - height / 2
  }

  Rectangle {
    objectName: "playhead"
    width: 2
    height: 18
    x: bar.tool.playheadX - width / 2
    y: 15 - height / 2
    color: "white"
  }

  TrimHandle {
    objectName: "startHandle"
    tool: bar.tool
    bar: bar
    endHandle: false
    centre: bar.tool.startX
    Accessible.name: "Start marker"
  }

  TrimHandle {
    objectName: "endHandle"
    tool: bar.tool
    bar: bar
    endHandle: true
    centre: bar.tool.endX
    Accessible.name: "End marker"
  }

  TimelineHover {
    tool: bar.tool
    anchors.fill: parent
  }
}
