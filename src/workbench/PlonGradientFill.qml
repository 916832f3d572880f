// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Qt5Compat.GraphicalEffects

// Fills its bounds, rounded by radius, with a PlonGradient: evenly spaced colours from
// the gradient's start to its end point in unit coordinates.
Item {
  id: root
  property var gradientSpec
  property real radius: 0

  Rectangle {
    id: mask
    anchors.fill: parent
    radius: root.radius
    visible: false
  }

  LinearGradient {
    anchors.fill: parent
    source: mask
    start: root.gradientSpec ? Qt.point(root.gradientSpec.start.x * width, root.gradientSpec.start.y * height) : Qt.point(0, 0)
    end: root.gradientSpec ? Qt.point(root.gradientSpec.end.x * width, root.gradientSpec.end.y * height) : Qt.point(width, height)
    // Drawn once per change of size or colours; every other frame shows the kept picture.
    cached: true
    gradient: Gradient {
      id: stops
    }
  }

  Component {
    id: stopMaker
    GradientStop {}
  }

  function rebuild() {
    const colors = gradientSpec ? gradientSpec.colors : [];
    const last = Math.max(colors.length - 1, 1);
    stops.stops = colors.map((color, index) => stopMaker.createObject(stops, {
      position: index / last,
      color: color
    }));
  }

  onGradientSpecChanged: rebuild()
  Component.onCompleted: rebuild()
}
