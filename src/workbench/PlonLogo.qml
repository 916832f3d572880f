// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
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

  SvgPictureItem {
    anchors.fill: parent
    source: PlonStyle.logoSource
  }
}
