// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import PlonTrim

// The menus' Ctrl shortcuts, once for the whole application, so that they work in every
// window, with a sheet up too (the application decides what is refused while busy). A
// text field with focus keeps its own Cut, Copy, Paste and Select All.
Item {
  id: shortcuts
  required property AppDelegate app
  readonly property var items: {
    const withKeys = [];
    for (const menu of app.menus)
      for (const item of menu.items)
        if (item.shortcut !== "")
          withKeys.push(item);
    return withKeys;
  }

  Instantiator {
    model: shortcuts.items
    delegate: Shortcut {
      required property var modelData
      sequence: modelData.shortcut
      context: Qt.ApplicationShortcut
      // Under a message or a question the menus work, as under a window-modal sheet;
      // only a running operation refuses opening.
      enabled: !modelData.onlyWhenIdle || !shortcuts.app.workbench.busy
      onActivated: shortcuts.app.trigger(modelData.command)
    }
  }
}
