// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import PlonTrim

// The welcome window's content: the artwork, the title with the version, the headline and
// detail, then "Starting…" until launching has finished and the two ways in after; the
// website link below. Files dropped on it go to importFiles once it is ready.
MediaDrop {
  id: welcome
  required property WelcomeState state
  required property string version
  required property string websiteHost

  signal open()
  signal continueToWorkspace()
  signal importFiles(var urls)
  signal openWebsite()

  width: 770
  height: 418
  isEnabled: state.ready
  onReceive: (urls) => welcome.importFiles(urls)

  PlonGradientFill {
    anchors.fill: parent
    gradientSpec: PlonStyle.launch
  }
  // Under everything else: only the background moves the window.
  WindowDragArea {}

  Shortcut {
    sequences: ["Return", "Enter"]
    enabled: welcome.state.ready
    onActivated: welcome.open()
  }

  ColumnLayout {
    anchors.fill: parent
    spacing: 0

    RowLayout {
      spacing: 0
      Layout.fillWidth: true
      Layout.fillHeight: true

      WelcomeArtwork {
        Layout.preferredWidth: 308
        Layout.fillHeight: true
      }

      ColumnLayout {
        objectName: "welcomeContent"
        spacing: 15
        Layout.fillWidth: true
        Layout.fillHeight: false
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        Layout.leftMargin: 10
        Layout.rightMargin: 30

        // The version sits on the title's baseline.
        Item {
          objectName: "welcomeTitleLine"
          implicitWidth: title.implicitWidth + 10 + versionText.implicitWidth
          implicitHeight: Math.max(title.implicitHeight,
                                   title.titleBaseline - versionText.baselineOffset + versionText.implicitHeight)
          PlonHeading {
            id: title
            objectName: "welcomeTitle"
            size: 28
          }
          Text {
            id: versionText
            objectName: "welcomeVersion"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            x: title.implicitWidth + 10
            y: title.titleBaseline - baselineOffset
            text: "v" + welcome.version
            color: PlonStyle.muted
            font.pixelSize: 11
            font.weight: Font.Medium
            font.family: "monospace"
          }
        }

        Text {
          objectName: "welcomeHeadline"
          text: ToolDescriptors.entryHeadline
          color: "white"
          font.pixelSize: 39
          font.weight: Font.ExtraBold
          font.letterSpacing: -1.8
          wrapMode: Text.Wrap
          Layout.fillWidth: true
          Accessible.role: Accessible.Heading
          Accessible.name: text
        }

        Text {
          objectName: "welcomeDetail"
          Accessible.role: Accessible.StaticText
          Accessible.name: text
          text: ToolDescriptors.entryDetail
          color: PlonStyle.muted
          font.pixelSize: 14
          wrapMode: Text.Wrap
          Layout.fillWidth: true
        }

        RowLayout {
          objectName: "welcomeButtons"
          visible: welcome.state.ready
          spacing: 10
          Layout.topMargin: 9

          PlonButton {
            objectName: "welcomeOpenButton"
            text: ToolDescriptors.openTitle
            primary: true
            onClicked: welcome.open()
          }
          PlonButton {
            objectName: "welcomeWorkspaceButton"
            text: "Open Workspace"
            onClicked: welcome.continueToWorkspace()
          }
        }

        Text {
          objectName: "welcomeDropHint"
          Accessible.role: Accessible.StaticText
          Accessible.name: text
          visible: welcome.state.ready
          text: "You can also drop files here."
          color: PlonStyle.muted
          font.pixelSize: 11
        }

        RowLayout {
          objectName: "welcomeStarting"
          visible: !welcome.state.ready
          spacing: 8
          Layout.topMargin: 9

          BusyIndicator {
            running: parent.visible
            implicitWidth: 18
            implicitHeight: 18
            padding: 0
            palette.dark: PlonStyle.muted
            Accessible.ignored: true
          }
          Text {
            objectName: "welcomeStartingText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: "Starting " + ToolDescriptors.name + "…"
            color: PlonStyle.muted
            font.pixelSize: 12
          }
        }
      }
    }

    Rectangle {
      color: PlonStyle.border
      implicitHeight: 1
      Layout.fillWidth: true
    }

    Rectangle {
      color: Qt.rgba(0, 0, 0, 0.22)
      implicitHeight: 55
      Layout.fillWidth: true

      PlonWebsiteLink {
        objectName: "welcomeWebsiteLink"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 27
        anchors.rightMargin: 27
        anchors.verticalCenter: parent.verticalCenter
        host: welcome.websiteHost
        leading: "Free and one-off purchase software at "
        onClicked: welcome.openWebsite()
      }
    }
  }

  // The warm light from the middle of the leading edge; it takes no clicks.
  RadialLightItem {
    readonly property color glow: PlonStyle.glow
    anchors.fill: parent
    centre: Qt.point(0, height / 2)
    radius: 530
    Accessible.ignored: true
    stops: [
      { position: 15 / 530, color: Qt.rgba(glow.r, glow.g, glow.b, 0.27) },
      { position: (15 + 515 / 2) / 530, color: Qt.rgba(glow.r, glow.g, glow.b, 0.06) },
      { position: 1, color: "transparent" }
    ]
  }
}
