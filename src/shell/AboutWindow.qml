// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Window
import PlonTrim

// The about window; the application sizes, places and shows it.
Window {
  id: window
  required property AppDelegate app
  color: PlonStyle.ink

  AboutView {
    objectName: "aboutView"
    anchors.fill: parent
    version: window.app.version
    websiteHost: window.app.websiteHost
    filesStayLocal: window.app.filesStayLocal
    moreSoftware: window.app.moreSoftware
    onDone: window.close()
    onOpenWebsite: window.app.openWebsite()
  }
}
