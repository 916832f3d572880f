// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import PlonTrim

// The application's menus on the workspace window: the items come from the application,
// which also carries out what they ask; the Window menu ends with the windows on screen.
// The shortcuts shown here are made once for every window by AppShortcuts.
MenuBar {
  id: bar
  required property AppDelegate app

  palette.window: PlonStyle.panel
  palette.base: PlonStyle.panel
  palette.button: PlonStyle.panel
  palette.windowText: "white"
  palette.buttonText: "white"
  palette.text: "white"
  palette.highlight: PlonStyle.accent
  palette.highlightedText: "black"
  palette.light: PlonStyle.raised
  palette.mid: PlonStyle.raised
  palette.midlight: PlonStyle.raised
  palette.dark: PlonStyle.border

  background: Rectangle {
    implicitHeight: 28
    color: PlonStyle.panel
    Rectangle {
      anchors.bottom: parent.bottom
      width: parent.width
      height: 1
      color: PlonStyle.border
    }
  }

  // The style's bar entry offers nothing to press over accessibility; a press opens its
  // menu under it, as a click does.
  delegate: MenuBarItem {
    id: entry
    Accessible.name: text
    Accessible.onPressAction: if (entry.menu && !entry.menu.opened) entry.menu.popup(entry, 0, entry.height)
  }

  // Declared objects belong to their instantiator, never to the script engine, which once
  // collected menus made from script and left the bar with nothing to open.
  Instantiator {
    model: bar.app.menuModel
    delegate: Menu {
      id: menu
      required property string menuTitle
      required property AppMenuEntries entries
      title: menuTitle

      // Escape closes the menu through its bar entry, as a click on the title does. Closed
      // on its own while the pointer rests on the title, the menu would still count as
      // open to the bar, which took the next click on the title for closing it.
      closePolicy: Popup.CloseOnPressOutside
      Shortcut {
        sequence: "Escape"
        enabled: menu.visible
        onActivated: bar.closeThroughEntry(menu)
      }

      // One row per entry, in order; each row makes the one item or separator it stands
      // for, the menu's contents following the rows as they come and go.
      Instantiator {
        model: menu.entries
        delegate: Instantiator {
          id: row
          required property int index
          required property string label
          required property string shortcut
          required property bool separator
          required property int command
          required property QtObject window

          readonly property Component itemMaker: Component {
            AppMenuItem {
              text: row.label
              shortcutText: row.shortcut
              onTriggered: row.window ? bar.app.bringToFront(row.window)
                                      : bar.app.trigger(row.command)
            }
          }
          readonly property Component separatorMaker: Component {
            MenuSeparator {
              contentItem: Rectangle {
                implicitHeight: 1
                color: PlonStyle.border
              }
            }
          }
          model: 1
          delegate: row.separator ? row.separatorMaker : row.itemMaker
          onObjectAdded: (index, object) => menu.insertItem(row.index, object as Item)
        }
        onObjectRemoved: (index, object) => menu.takeItem(index)
      }
    }
    onObjectAdded: (index, object) => bar.insertMenu(index, object as Menu)
  }

  function closeThroughEntry(menu: Menu) {
    for (let i = 0; i < bar.count; ++i) {
      const entry = bar.itemAt(i) as MenuBarItem;
      if (entry && entry.menu === menu) {
        entry.triggered();
        return;
      }
    }
    menu.close();
  }
}
