// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import PlonTrim

// The workspace window's content: the 66-point header with the product mark, the trim
// tool below it, the Workbench's sheet over both, and a drop target over the whole window
// that opens dropped files unless an operation runs.
MediaDrop {
  id: workspace
  required property Workbench workbench

  signal about()
  signal pick()
  signal importFiles(var urls)

  isEnabled: !workbench.busy
  onReceive: (urls) => workspace.importFiles(urls)

  palette.highlight: PlonStyle.accent

  Rectangle {
    anchors.fill: parent
    color: PlonStyle.ink
  }

  ColumnLayout {
    anchors.fill: parent
    spacing: 0

    Item {
      objectName: "workspaceHeader"
      Layout.fillWidth: true
      Layout.preferredHeight: 66

      PlonGradientFill {
        anchors.fill: parent
        gradientSpec: ({
          colors: [Qt.rgba(PlonStyle.accent.r, PlonStyle.accent.g, PlonStyle.accent.b, 0.1),
                   PlonStyle.panel, PlonStyle.ink],
          start: Qt.point(0, 0),
          end: Qt.point(1, 0.5)
        })
      }

      RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 21
        anchors.rightMargin: 21
        spacing: 12

        PlonButton {
          id: logoButton
          objectName: "workspaceAboutButton"
          implicitWidth: 43
          implicitHeight: 43
          leftPadding: 0
          rightPadding: 0
          opacity: 1
          hoverEnabled: true
          contentItem: PlonLogo {
            size: 43
          }
          background: Item {}
          onClicked: workspace.about()
          ToolTip.visible: hovered
          ToolTip.delay: 600
          ToolTip.text: "About " + ToolDescriptors.name
          Accessible.name: "About " + ToolDescriptors.name
          Accessible.description: "About " + ToolDescriptors.name
        }

        PlonHeading {
          objectName: "workspaceTitle"
          size: 24
        }

        Item {
          Layout.fillWidth: true
        }

        PlonButton {
          objectName: "workspaceOpenButton"
          visible: ToolDescriptors.showsToolbarOpen
          text: ToolDescriptors.openTitle
          enabled: !workspace.workbench.busy
          onClicked: workspace.pick()
        }
      }

      // The bottom line fades from the accent to nothing.
      PlonGradientFill {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        gradientSpec: ({
          colors: [Qt.rgba(PlonStyle.accent.r, PlonStyle.accent.g, PlonStyle.accent.b, 0.62),
                   PlonStyle.border, "transparent"],
          start: Qt.point(0, 0.5),
          end: Qt.point(1, 0.5)
        })
      }
    }

    TrimToolView {
      objectName: "workspaceToolArea"
      workbench: workspace.workbench
      Layout.fillWidth: true
      Layout.fillHeight: true
    }
  }

  WorkSheetView {
    workbench: workspace.workbench
  }
}
