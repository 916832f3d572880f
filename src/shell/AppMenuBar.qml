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

  Component {
    id: menuMaker
    Menu {
      id: menu
      property var entries: []
      property bool listsWindows: false

      // Escape closes the menu through its bar entry, as a click on the title does. Closed
      // on its own while the pointer rests on the title, the menu would still count as
      // open to the bar, which took the next click on the title for closing it.
      closePolicy: Popup.CloseOnPressOutside
      Shortcut {
        sequence: "Escape"
        enabled: menu.visible
        onActivated: bar.closeThroughEntry(menu)
      }

      Instantiator {
        model: menu && menu.listsWindows ? bar.app.openWindows : []
        delegate: AppMenuItem {
          required property var modelData
          text: modelData.title
          onTriggered: bar.app.bringToFront(modelData)
        }
        onObjectAdded: (index, object) => menu.insertItem(menu.entries.length + index, object)
        onObjectRemoved: (index, object) => { if (menu) menu.removeItem(object); }
      }
    }
  }
  function closeThroughEntry(menu) {
    for (let i = 0; i < bar.count; ++i) {
      const entry = bar.itemAt(i);
      if (entry && entry.menu === menu) {
        entry.triggered();
        return;
      }
    }
    menu.close();
  }

  Component {
    id: itemMaker
    AppMenuItem {}
  }
  Component {
    id: separatorMaker
    MenuSeparator {
      contentItem: Rectangle {
        implicitHeight: 1
        color: PlonStyle.border
      }
    }
  }

  // Made with parents: objects made without one belong to the script engine, which
  // collected the menus the first time it ran, leaving the bar with nothing to open.
  Component.onCompleted: {
    for (const entry of app.menus) {
      const menu = menuMaker.createObject(bar, { title: entry.title, entries: entry.items,
                                                 listsWindows: entry.listsWindows });
      for (const item of entry.items) {
        if (item.separator) {
          menu.addItem(separatorMaker.createObject(menu));
        } else {
          const made = itemMaker.createObject(menu, { text: item.title, shortcutText: item.shortcut });
          made.triggered.connect(() => bar.app.trigger(item.command));
          menu.addItem(made);
        }
      }
      bar.addMenu(menu);
    }
  }
}
