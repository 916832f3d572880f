// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import PlonTrim

// The Workbench's one sheet over its parent's content: the working sheet of a running
// operation, a message, or a question. Shown exactly while the Workbench holds a record;
// every answer goes back to the Workbench. Modal to its parent only, as a window-modal
// sheet is: a popup's own modality would cover the whole window, menu bar included, so
// the shade below takes the parent's input instead.
Popup {
  id: sheet
  required property Workbench workbench
  // The record on screen; kept while the sheet slides away so its text does not vanish.
  property var shown: workbench.sheet
  readonly property bool working: shown?.working ?? false
  readonly property bool hasAction: shown?.hasAction ?? false

  objectName: "workSheet"
  visible: workbench.sheetShown
  modal: false
  dim: false
  focus: true
  // Only the Workbench takes a sheet down; the buttons below ask it to.
  closePolicy: Popup.NoAutoClose
  width: 450
  padding: 24
  x: Math.round((parent ? parent.width - width : 0) / 2)
  y: 0

  Connections {
    target: sheet.workbench
    function onSheetChanged() {
      if (sheet.workbench.sheetShown)
        sheet.shown = sheet.workbench.sheet;
    }
  }

  // A screen reader meets a dialog named by its title, with focus on its first button;
  // the ring shows only once Tab moves it.
  Binding {
    target: sheet.contentItem.parent
    property: "Accessible.name"
    value: sheet.shown?.title ?? ""
  }
  onOpened: cancelButton.forceActiveFocus()
  onShownChanged: if (opened) cancelButton.forceActiveFocus()

  palette.window: PlonStyle.ink
  palette.windowText: "white"
  palette.text: "white"
  palette.button: "#33363f"
  palette.buttonText: "white"
  palette.highlight: PlonStyle.accent
  palette.mid: "#4a4e59"
  palette.midlight: "#2b2f3a"
  palette.dark: PlonStyle.accent

  // The shade over the parent, taking every click, wheel and hover meant for it.
  Rectangle {
    objectName: "sheetShade"
    parent: sheet.parent
    anchors.fill: parent
    z: 1000
    visible: sheet.visible
    color: "#80000000"
    MouseArea {
      anchors.fill: parent
      acceptedButtons: Qt.AllButtons
      hoverEnabled: true
      onWheel: (wheel) => wheel.accepted = true
    }
  }

  enter: Transition {
    NumberAnimation { property: "y"; from: -sheet.height; to: 0; duration: 160; easing.type: Easing.OutCubic }
  }
  exit: Transition {
    NumberAnimation { property: "y"; to: -sheet.height; duration: 120; easing.type: Easing.InCubic }
  }

  background: PlonGradientFill {
    gradientSpec: PlonStyle.launch
    radius: 10
  }

  // The sheet's one child: the popup takes its size from it.
  ColumnLayout {
    anchors.fill: parent
    spacing: 16

    Shortcut {
      sequence: "Escape"
      enabled: sheet.workbench.sheetShown
      onActivated: sheet.workbench.sheetCancel()
    }
    Shortcut {
      sequences: ["Return", "Enter"]
      enabled: sheet.workbench.sheetShown && !sheet.working && sheet.hasAction
      onActivated: sheet.workbench.sheetAction()
    }

    RowLayout {
      spacing: 12
      Layout.fillWidth: true

      PlonLogo {
        size: 40
      }
      Text {
        objectName: "sheetTitle"
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: sheet.shown?.title ?? ""
        color: "white"
        font.pixelSize: 17
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        Layout.fillWidth: true
      }
    }

    ProgressBar {
      objectName: "sheetProgress"
      visible: sheet.working
      from: 0
      to: 1
      value: sheet.workbench.fraction
      indeterminate: sheet.workbench.indeterminate
      Layout.fillWidth: true
    }

    Label {
      objectName: "sheetStatus"
      visible: sheet.working
      text: sheet.workbench.statusText
      color: PlonStyle.muted
      wrapMode: Text.Wrap
      Layout.fillWidth: true
    }

    Label {
      objectName: "sheetDetail"
      visible: !sheet.working
      text: sheet.shown?.detail ?? ""
      color: "white"
      wrapMode: Text.Wrap
      Layout.fillWidth: true
    }

    RowLayout {
      spacing: 10
      Layout.fillWidth: true

      Item {
        Layout.fillWidth: true
      }
      // Tab goes round the sheet's own buttons, never to the content under it.
      PlonButton {
        id: cancelButton
        objectName: "sheetCancelButton"
        text: sheet.working ? "Cancel" : (sheet.shown?.dismissTitle ?? "")
        onClicked: sheet.workbench.sheetCancel()
        Keys.onTabPressed: (actionButton.visible ? actionButton : cancelButton)
                           .forceActiveFocus(Qt.TabFocusReason)
        Keys.onBacktabPressed: (actionButton.visible ? actionButton : cancelButton)
                               .forceActiveFocus(Qt.BacktabFocusReason)
      }
      PlonButton {
        id: actionButton
        objectName: "sheetActionButton"
        primary: true
        visible: !sheet.working && sheet.hasAction
        text: sheet.shown?.actionTitle ?? ""
        onClicked: sheet.workbench.sheetAction()
        Keys.onTabPressed: cancelButton.forceActiveFocus(Qt.TabFocusReason)
        Keys.onBacktabPressed: cancelButton.forceActiveFocus(Qt.BacktabFocusReason)
      }
    }
  }
}
