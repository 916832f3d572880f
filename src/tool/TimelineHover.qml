// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import PlonTrim

// Hovering over the range bar or the strip (not dragging) shows the nearest thumbnail
// already made and its time above the pointer, at once; when the pointer rests, the
// picture of the keyframe nearest it is asked for and takes its place. It never moves the
// preview and takes no clicks. Decoration only.
Item {
  id: hover
  required property ToolView tool
  readonly property bool showing: handler.hovered && !tool.marker
                                  && handler.point.pressedButtons === Qt.NoButton
                                  && tool.timeline.slotCount > 0
  readonly property real seconds: tool.timeline.timeAt(handler.point.position.x)

  Accessible.ignored: true

  objectName: "timelineHover"

  HoverHandler {
    id: handler
    onPointChanged: rest.restart()
  }

  Timer {
    id: rest
    interval: 250
    onTriggered: if (hover.showing) hover.tool.timeline.refineNear(hover.seconds)
  }

  Rectangle {
    objectName: "hoverTip"
    parent: T.Overlay.overlay
    visible: hover.showing
    readonly property point at: hover.mapToItem(parent, handler.point.position.x, 0)
    width: picture.width + 8
    height: picture.height + label.height + 12
    x: Math.max(0, Math.min(at.x - width / 2, (parent ? parent.width : 0) - width))
    y: at.y - height - 6
    radius: 5
    color: PlonStyle.raised
    border.color: PlonStyle.border
    Accessible.ignored: true

    ThumbnailPictureItem {
      id: picture
      objectName: "hoverPicture"
      x: 4
      y: 4
      height: 72
      width: Math.round(height * 16 / 9)
      preview: hover.tool.timeline
      seconds: hover.seconds
      Accessible.ignored: true
    }
    Label {
      id: label
      objectName: "hoverTime"
      anchors.horizontalCenter: parent.horizontalCenter
      y: picture.y + picture.height + 3
      text: hover.tool.timeline.timeLabelAt(isNaN(picture.shownSeconds) ? hover.seconds
                                                                    : picture.shownSeconds)
      color: "white"
      font.pixelSize: 11
      font.family: "monospace"
      Accessible.ignored: true
    }
  }
}
