// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import PlonTrim

// The product title read out as one heading with its name, though it is drawn in two runs.
Item {
  id: heading
  property real size: 28
  readonly property real titleBaseline: metrics.ascent

  implicitWidth: title.implicitWidth
  implicitHeight: title.implicitHeight
  Accessible.role: Accessible.Heading
  Accessible.name: ToolDescriptors.name

  FontMetrics {
    id: metrics
    font.pixelSize: heading.size
    font.bold: true
  }

  PlonTitle {
    id: title
    size: heading.size
    Component.onCompleted: {
      for (let i = 0; i < children.length; ++i)
        children[i].Accessible.ignored = true;
    }
  }
}
