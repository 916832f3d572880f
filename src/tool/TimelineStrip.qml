// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import PlonTrim

// The row above the range bar: the selected clip's filmstrip, spanning the bar's mapped
// width, with the sound's envelope beneath it; outside the trimmed range both are dimmed.
// Decoration only: the bar below takes every click; hovering shows a thumbnail.
Item {
  id: strip
  required property ToolView tool
  readonly property real inset: 10
  readonly property real startX: Math.max(tool.startX - inset, 0)
  readonly property real endX: Math.max(tool.endX - inset, startX)

  objectName: "timelineStrip"
  implicitHeight: pictures.height + 2 + sound.height
  Accessible.ignored: true

  FilmstripItem {
    id: pictures
    objectName: "filmstrip"
    x: strip.inset
    width: Math.max(strip.width - 2 * strip.inset, 1)
    height: 34
    preview: strip.tool.timeline
    enabled: false
    Accessible.ignored: true
  }

  WaveformItem {
    id: sound
    objectName: "waveform"
    x: strip.inset
    y: pictures.height + 2
    width: pictures.width
    height: 14
    preview: strip.tool.timeline
    color: PlonStyle.muted
    enabled: false
    Accessible.ignored: true
  }

  // Outside the trimmed range, dimmed; inside, outlined in the accent colour.
  Rectangle {
    x: strip.inset
    width: strip.startX
    height: strip.height
    color: Qt.rgba(0, 0, 0, 0.6)
    Accessible.ignored: true
  }
  Rectangle {
    x: strip.inset + strip.endX
    width: Math.max(pictures.width - strip.endX, 0)
    height: strip.height
    color: Qt.rgba(0, 0, 0, 0.6)
    Accessible.ignored: true
  }
  Rectangle {
    x: strip.inset + strip.startX
    width: Math.max(strip.endX - strip.startX, 1)
    height: pictures.height
    color: "transparent"
    border.color: PlonStyle.accent
    border.width: 1.5
    radius: 2
    Accessible.ignored: true
  }

  TimelineHover {
    tool: strip.tool
    anchors.fill: parent
  }
}
