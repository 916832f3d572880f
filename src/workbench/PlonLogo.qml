// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Window
import PlonTrim

// The application icon in a centred square of side size, scaled to fit.
Item {
  id: root
  property real size: 40
  implicitWidth: size
  implicitHeight: size
  width: size
  height: size
  Accessible.ignored: true

  Image {
    anchors.fill: parent
    source: PlonStyle.logoSource
    sourceSize.width: root.size * Screen.devicePixelRatio
    sourceSize.height: root.size * Screen.devicePixelRatio
    fillMode: Image.PreserveAspectFit
    smooth: true
  }
}
