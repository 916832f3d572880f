// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Window

// Dragging a window's background moves the window: the window manager moves it where it
// offers that; where it does not (no window manager, or one without the request), the
// window follows the pointer by the drag's distance.
MouseArea {
  id: area
  property point pressedAt
  property bool followsPointer: false

  objectName: "windowDragArea"
  anchors.fill: parent
  Accessible.ignored: true

  onPressed: (mouse) => {
    area.pressedAt = Qt.point(mouse.x, mouse.y);
    area.followsPointer = !(area.Window.window?.startSystemMove() ?? true);
  }
  // The area moves with its window, so the pointer's distance from the press is the step.
  onPositionChanged: (mouse) => {
    if (!area.followsPointer)
      return;
    area.Window.window.x += Math.round(mouse.x - area.pressedAt.x);
    area.Window.window.y += Math.round(mouse.y - area.pressedAt.y);
  }
  onReleased: area.followsPointer = false
  onCanceled: area.followsPointer = false
}
