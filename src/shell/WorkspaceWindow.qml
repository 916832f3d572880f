// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Window
import PlonTrim

// The workspace window: the menu bar above the workspace view. The application sizes and
// places it, keeping the view's own size below the menu bar.
Window {
  id: window
  required property AppDelegate app
  readonly property int menuBarHeight: menuBar.implicitHeight
  color: PlonStyle.ink

  AppMenuBar {
    id: menuBar
    objectName: "appMenuBar"
    app: window.app
    width: parent.width
  }

  WorkspaceView {
    objectName: "workspaceView"
    anchors.top: menuBar.bottom
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    workbench: window.app.workbench
    onAbout: window.app.showAbout()
    onPick: window.app.pick()
    onImportFiles: (urls) => window.app.openUrls(urls)
  }
}
