// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Window
import PlonTrim

// The welcome window; the application sizes, places and shows it.
Window {
  id: window
  required property AppDelegate app
  color: PlonStyle.ink

  WelcomeView {
    objectName: "welcomeView"
    anchors.fill: parent
    state: window.app.welcomeState
    version: window.app.version
    websiteHost: window.app.websiteHost
    onOpen: window.app.openFiles()
    onContinueToWorkspace: window.app.showMain()
    onImportFiles: (urls) => window.app.importFiles(urls)
    onOpenWebsite: window.app.openWebsite()
  }
}
