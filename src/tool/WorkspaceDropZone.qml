// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import PlonTrim

// What the tool shows while it has no clips: the mark, a title, a detail and the open
// button in a softly lit, dashed frame. It takes no drops of its own: the workspace does.
Item {
  id: zone
  required property string title
  required property string detail
  // The open button's title, the tool's own.
  required property string openTitle
  signal action

  objectName: "dropZone"

  // The soft light, inside the rounded frame; it takes no clicks.
  RadialLightItem {
    readonly property color glow: PlonStyle.glow
    anchors.fill: parent
    centre: Qt.point(width / 2, height / 2)
    radius: 230
    cornerRadius: PlonStyle.corner
    Accessible.ignored: true
    stops: [
      { position: 0, color: Qt.rgba(glow.r, glow.g, glow.b, 0.13) },
      { position: 15 / 230, color: Qt.rgba(glow.r, glow.g, glow.b, 0.13) },
      { position: 1, color: "transparent" }
    ]
  }

  ColumnLayout {
    anchors.fill: parent
    anchors.margins: 20
    spacing: 12

    Item {
      Layout.fillHeight: true
    }
    Item {
      implicitWidth: logo.width
      implicitHeight: logo.height
      Layout.alignment: Qt.AlignHCenter

      SoftShadowItem {
        anchors.fill: logo
        anchors.margins: -reach
        source: PlonStyle.logoSource
        color: Qt.rgba(PlonStyle.glow.r, PlonStyle.glow.g, PlonStyle.glow.b, 0.31)
        blurRadius: 18
      }
      PlonLogo {
        id: logo
        size: 70
      }
    }
    Text {
      objectName: "dropZoneTitle"
      text: zone.title
      color: "white"
      font.pixelSize: 23
      font.bold: true
      wrapMode: Text.Wrap
      horizontalAlignment: Text.AlignHCenter
      Layout.fillWidth: true
      Accessible.role: Accessible.Heading
      Accessible.name: text
    }
    Label {
      objectName: "dropZoneDetail"
      text: zone.detail
      color: PlonStyle.muted
      font.pixelSize: 13
      wrapMode: Text.Wrap
      horizontalAlignment: Text.AlignHCenter
      Layout.fillWidth: true
    }
    PlonButton {
      objectName: "openVideosButton"
      primary: true
      text: zone.openTitle
      Layout.alignment: Qt.AlignHCenter
      Layout.topMargin: 5
      onClicked: zone.action()
    }
    Item {
      Layout.fillHeight: true
    }
  }

  // The dashed frame, stroked inside the edge; it takes no clicks.
  Shape {
    id: frame
    readonly property real inset: 0.5
    readonly property real r: PlonStyle.corner - inset
    readonly property real rightEdge: zone.width - inset
    readonly property real bottomEdge: zone.height - inset
    anchors.fill: parent
    ShapePath {
      strokeColor: Qt.rgba(PlonStyle.accent.r, PlonStyle.accent.g, PlonStyle.accent.b, 0.27)
      strokeWidth: 1
      fillColor: "transparent"
      strokeStyle: ShapePath.DashLine
      dashPattern: [6, 5]
      dashOffset: 0
      capStyle: ShapePath.FlatCap
      joinStyle: ShapePath.MiterJoin
      miterLimit: 10
      startX: frame.inset + frame.r
      startY: frame.inset
      PathLine { x: frame.rightEdge - frame.r; y: frame.inset }
      PathArc { x: frame.rightEdge; y: frame.inset + frame.r; radiusX: frame.r; radiusY: frame.r }
      PathLine { x: frame.rightEdge; y: frame.bottomEdge - frame.r }
      PathArc { x: frame.rightEdge - frame.r; y: frame.bottomEdge; radiusX: frame.r; radiusY: frame.r }
      PathLine { x: frame.inset + frame.r; y: frame.bottomEdge }
      PathArc { x: frame.inset; y: frame.bottomEdge - frame.r; radiusX: frame.r; radiusY: frame.r }
      PathLine { x: frame.inset; y: frame.inset + frame.r }
      PathArc { x: frame.inset + frame.r; y: frame.inset; radiusX: frame.r; radiusY: frame.r }
    }
  }
}
