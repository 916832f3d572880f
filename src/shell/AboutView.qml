// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Layouts
import PlonTrim

// The about window's content: the mark and the tagline on the left; on the right a card
// with the version, the offline promise, the website link and "Done".
Item {
  id: about
  required property string version
  required property string websiteHost
  required property string filesStayLocal
  required property string moreSoftware

  signal done()
  signal openWebsite()

  FontMetrics {
    id: offlineMetrics
    font.pixelSize: 13
  }

  width: 730
  height: 392

  PlonGradientFill {
    anchors.fill: parent
    gradientSpec: PlonStyle.launch
  }
  // Under everything else: only the background moves the window.
  WindowDragArea {}

  Shortcut {
    sequences: ["Return", "Enter"]
    onActivated: about.done()
  }
  // A window with one button closes on Escape as well.
  Shortcut {
    sequence: "Escape"
    onActivated: about.done()
  }

  RowLayout {
    anchors.fill: parent
    anchors.margins: 36
    spacing: 27

    ColumnLayout {
      spacing: 21
      Layout.fillWidth: true
      Layout.fillHeight: true
      Layout.alignment: Qt.AlignTop | Qt.AlignLeft
      Layout.topMargin: 8

      RowLayout {
        spacing: 12
        PlonLogo {
          size: 68
        }
        PlonHeading {
          objectName: "aboutTitle"
          size: 32
        }
      }

      Text {
        objectName: "aboutTagline"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: ToolDescriptors.tagline
        color: "white"
        font.pixelSize: 27
        font.bold: true
        wrapMode: Text.Wrap
        Layout.fillWidth: true
      }

      Item {
        Layout.fillHeight: true
      }
    }

    PlonCard {
      objectName: "aboutCard"
      padding: 23
      Layout.preferredWidth: 265
      Layout.fillHeight: true

      contentItem: ColumnLayout {
        spacing: 12

        Text {
          objectName: "aboutVersionCaption"
          Accessible.role: Accessible.StaticText
          Accessible.name: text
          text: "VERSION"
          color: PlonStyle.muted
          font.pixelSize: 10
          font.bold: true
        }
        Text {
          objectName: "aboutVersion"
          Accessible.role: Accessible.StaticText
          Accessible.name: text
          text: about.version
          color: "white"
          font.pixelSize: 22
          font.weight: Font.DemiBold
        }
        Text {
          objectName: "aboutOffline"
          Accessible.role: Accessible.StaticText
          Accessible.name: text
          text: "Works completely offline.\n" + about.filesStayLocal
          color: "white"
          font.pixelSize: 13
          lineHeightMode: Text.FixedHeight
          lineHeight: offlineMetrics.lineSpacing + 4
          wrapMode: Text.Wrap
          Layout.fillWidth: true
          Layout.topMargin: 5
        }
        Item {
          Layout.fillHeight: true
        }
        PlonWebsiteLink {
          objectName: "aboutWebsiteLink"
          host: about.websiteHost
          leading: "Visit "
          trailing: about.moreSoftware
          Layout.fillWidth: true
          onClicked: about.openWebsite()
        }
        PlonButton {
          objectName: "aboutDoneButton"
          text: "Done"
          primary: true
          onClicked: about.done()
        }
      }
    }
  }
}
