// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import PlonTrim

// The trim tool: the drop zone while there are no clips, otherwise the clip strip, the
// preview, the trim panel of the selected clip; the footer always. Every decision is the
// ToolView's; this file lays out what it shows.
Item {
  id: root
  required property Workbench workbench
  readonly property ToolView tool: toolView

  ToolView {
    id: toolView
    workbench: root.workbench
  }

  Component.onCompleted: toolView.appear()
  Component.onDestruction: toolView.disappear()

  // The tool's keys, all without modifiers; never under a sheet or while busy.
  Shortcut {
    sequence: "Space"
    enabled: toolView.shortcutsLive
    onActivated: toolView.togglePlayback()
  }
  Shortcut {
    sequence: "Left"
    enabled: toolView.shortcutsLive
    onActivated: toolView.step(-1)
  }
  Shortcut {
    sequence: "Right"
    enabled: toolView.shortcutsLive
    onActivated: toolView.step(1)
  }
  Shortcut {
    sequence: "I"
    enabled: toolView.shortcutsLive
    onActivated: toolView.setStartAtCurrent()
  }
  Shortcut {
    sequence: "O"
    enabled: toolView.shortcutsLive
    onActivated: toolView.setEndAtCurrent()
  }

  ColumnLayout {
    objectName: "toolStack"
    anchors.fill: parent
    anchors.margins: 16
    spacing: 12
    enabled: toolView.interactive

    WorkspaceDropZone {
      visible: toolView.empty
      title: "Drop up to three videos here"
      detail: "MP4, MOV and M4V"
      openTitle: ToolDescriptors.openTitle
      onAction: toolView.addVideos()
      Layout.fillWidth: true
      Layout.fillHeight: true
    }

    RowLayout {
      objectName: "headerRow"
      visible: !toolView.empty
      spacing: 10
      Layout.fillWidth: true

      Label {
        text: "Clips"
        color: "white"
        font.pixelSize: 14
        font.weight: Font.Bold
      }
      Label {
        objectName: "clipCount"
        text: toolView.countText
        color: PlonStyle.muted
        font.pixelSize: 11
        font.family: "monospace"
      }
      Item {
        Layout.fillWidth: true
      }
      PlonButton {
        objectName: "addVideosButton"
        visible: toolView.showsAddVideos
        primary: true
        text: "Add Videos…"
        onClicked: toolView.addVideos()
      }
      Label {
        objectName: "clipLimitNote"
        visible: !toolView.showsAddVideos
        text: "Remove a clip to add another"
        color: PlonStyle.muted
        font.pixelSize: 11
      }
    }

    RowLayout {
      objectName: "clipStrip"
      visible: !toolView.empty
      spacing: 10
      Layout.fillWidth: true

      Repeater {
        id: tileRepeater
        model: toolView.clips
        delegate: ClipTile {
          tool: toolView
          count: tileRepeater.count
          Layout.fillWidth: true
          Layout.preferredWidth: 1
        }
      }
    }

    Rectangle {
      objectName: "preview"
      visible: !toolView.empty
      color: "black"
      radius: PlonStyle.corner
      Layout.fillWidth: true
      Layout.fillHeight: true
      Accessible.role: Accessible.Animation
      Accessible.name: "Video preview"

      PlayerSurface {
        objectName: "playerSurface"
        // Far enough inside the rounded corners that the picture never crosses them.
        anchors.fill: parent
        anchors.margins: 5
        player: toolView.player
      }
    }

    PlonCard {
      objectName: "trimPanel"
      visible: !toolView.empty && toolView.hasSelection
      Layout.fillWidth: true

      ColumnLayout {
        anchors.fill: parent
        spacing: 11

        TimelineStrip {
          tool: toolView
          Layout.fillWidth: true
        }
        RangeBar {
          tool: toolView
          Layout.fillWidth: true
        }
        TransportRow {
          tool: toolView
          Layout.fillWidth: true
        }
        MarkerRow {
          tool: toolView
          Layout.fillWidth: true
        }
      }
    }

    RowLayout {
      objectName: "footer"
      Layout.fillWidth: true
      Layout.topMargin: 2

      Label {
        text: "Total length"
        color: PlonStyle.muted
      }
      Label {
        objectName: "totalLength"
        text: toolView.totalLengthLabel
        color: "white"
        font.weight: Font.DemiBold
        font.family: "monospace"
      }
      Item {
        Layout.fillWidth: true
      }
      PlonButton {
        objectName: "exportButton"
        primary: true
        text: "Export…"
        enabled: !toolView.empty
        onClicked: toolView.prepareExport()
      }
    }
  }
}
