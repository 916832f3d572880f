// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import PlonTrim

// One clip of the strip: its name and trimmed length (a click selects it), its "Remove"
// button, the accent border while selected, a context menu to move it one place, and a
// drag that carries its id as plain text onto another tile. The menu opens by right click,
// the Menu key or Shift+F10, as desktop context menus do.
PlonCard {
  id: tile
  required property ToolView tool
  required property string clipId
  required property string fileName
  required property string lengthLabel
  required property bool selected
  required property int index
  property int count: 1

  objectName: "clipTile" + index
  padding: 10
  contentWidth: tileRow.implicitWidth
  contentHeight: tileRow.implicitHeight
  z: dragHandler.active ? 1 : 0

  RowLayout {
    id: tileRow
    anchors.fill: parent
    spacing: 7

    PlonButton {
      id: selectButton
      objectName: "clipSelect" + tile.index
      padding: 0
      leftPadding: 0
      rightPadding: 0
      opacity: 1
      implicitWidth: implicitContentWidth
      implicitHeight: implicitContentHeight
      text: tile.fileName
      Layout.fillWidth: true
      Layout.fillHeight: true
      Accessible.name: tile.fileName
      Accessible.description: tile.lengthLabel
      onClicked: tile.tool.select(tile.clipId)
      Keys.onPressed: event => {
        const shiftF10 = event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier);
        if (event.key === Qt.Key_Menu || shiftF10) {
          event.accepted = true;
          moveMenu.popup(selectButton, 0, selectButton.height);
          moveMenu.currentIndex = moveLeft.enabled ? 0 : 1;
        }
      }

      background: Item {}
      contentItem: ColumnLayout {
        spacing: 5
        Label {
          objectName: "clipName" + tile.index
          text: tile.fileName
          color: "white"
          font.weight: Font.DemiBold
          elide: Text.ElideMiddle
          maximumLineCount: 1
          Layout.fillWidth: true
        }
        Label {
          objectName: "clipLength" + tile.index
          text: tile.lengthLabel
          color: PlonStyle.muted
          font.pixelSize: 11
          Layout.fillWidth: true
        }
      }

      // A drag starts on the label at once; a press without movement stays a click.
      DragHandler {
        id: dragHandler
        target: null
        onActiveChanged: {
          if (active) {
            tile.tool.beginMove(tile.clipId);
            dragProxy.Drag.active = true;
          } else {
            dragProxy.Drag.drop();
          }
        }
      }

      TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: moveMenu.popup()
      }
    }

    PlonButton {
      objectName: "clipRemove" + tile.index
      text: "Remove"
      Accessible.name: "Remove " + tile.fileName
      onClicked: tile.tool.remove(tile.clipId)
    }
  }

  // What the pointer carries while a tile is dragged.
  Rectangle {
    id: dragProxy
    visible: dragHandler.active
    width: tile.width * 0.8
    height: 32
    radius: 8
    color: PlonStyle.raised
    border.color: PlonStyle.accent
    opacity: 0.9
    x: dragHandler.centroid.position.x + selectButton.x - width / 2
    y: dragHandler.centroid.position.y + selectButton.y - height / 2
    Drag.hotSpot.x: width / 2
    Drag.hotSpot.y: height / 2
    Drag.keys: ["text/plain"]
    Drag.mimeData: ({"text/plain": tile.clipId})
    Drag.supportedActions: Qt.MoveAction
    Accessible.ignored: true

    // The drag picture only; the tile itself is what a screen reader reads.
    Text {
      anchors.centerIn: parent
      text: tile.fileName
      color: "white"
    }
  }

  DropArea {
    objectName: "clipDrop" + tile.index
    anchors.fill: parent
    anchors.margins: -tile.padding
    keys: ["text/plain"]
    onDropped: drop => {
      drop.accept(Qt.MoveAction);
      drop.accepted = tile.tool.move(tile.clipId);
    }
  }

  // Dark like the rest of the app; its items answer the accessibility press as a click.
  Menu {
    id: moveMenu
    objectName: "clipMenu" + tile.index
    palette.window: PlonStyle.raised
    palette.windowText: "white"
    palette.disabled.windowText: PlonStyle.muted
    palette.dark: PlonStyle.border
    palette.light: Qt.rgba(PlonStyle.accent.r, PlonStyle.accent.g, PlonStyle.accent.b, 0.35)
    palette.midlight: Qt.rgba(PlonStyle.accent.r, PlonStyle.accent.g, PlonStyle.accent.b, 0.55)

    MenuItem {
      id: moveLeft
      objectName: "clipMoveLeft" + tile.index
      text: "Move Left"
      enabled: tile.index > 0
      onTriggered: tile.tool.offset(tile.clipId, -1)
      Accessible.onPressAction: moveMenu.pressed(moveLeft)
    }
    MenuItem {
      id: moveRight
      objectName: "clipMoveRight" + tile.index
      text: "Move Right"
      enabled: tile.index < tile.count - 1
      onTriggered: tile.tool.offset(tile.clipId, 1)
      Accessible.onPressAction: moveMenu.pressed(moveRight)
    }

    function pressed(item: MenuItem) {
      moveMenu.close();
      item.triggered();
    }
  }

  Rectangle {
    objectName: "clipBorder" + tile.index
    anchors.fill: parent
    anchors.margins: -tile.padding
    color: "transparent"
    radius: PlonStyle.corner
    border.width: 1
    border.color: tile.selected ? PlonStyle.accent : "transparent"
  }
}
