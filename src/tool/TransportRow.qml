// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import PlonTrim

// Play and pause, a frame back and forward, the playhead time, and the two buttons that
// set the trim points at the playhead.
RowLayout {
  id: row
  required property ToolView tool
  spacing: 10

  PlonButton {
    objectName: "playButton"
    text: row.tool.playing ? "Pause" : "Play"
    onClicked: row.tool.togglePlayback()
  }
  PlonButton {
    objectName: "previousFrameButton"
    text: "Previous Frame"
    onClicked: row.tool.step(-1)
  }
  PlonButton {
    objectName: "nextFrameButton"
    text: "Next Frame"
    onClicked: row.tool.step(1)
  }
  Label {
    objectName: "currentTime"
    text: row.tool.currentLabel
    color: "white"
    font.family: "monospace"
    Accessible.name: "Current time " + row.tool.currentLabel
  }
  Item {
    Layout.fillWidth: true
  }
  PlonButton {
    objectName: "setStartButton"
    text: "Set Start"
    onClicked: row.tool.setStartAtCurrent()
  }
  PlonButton {
    objectName: "setEndButton"
    text: "Set End"
    onClicked: row.tool.setEndAtCurrent()
  }
}
