import QtQuick
import PlonTrim

// The menus' Ctrl shortcuts for the window this sits in, so that they work in every
// window of the application, not only the one with the menu bar. A text field with focus
// keeps its own Cut, Copy, Paste and Select All.
Item {
  id: shortcuts
  required property AppDelegate app
  readonly property var items: app.menus.reduce((all, menu) => all.concat(menu.items), [])
                                        .filter((item) => item.shortcut !== "")

  Instantiator {
    model: shortcuts.items
    delegate: Shortcut {
      required property var modelData
      sequence: modelData.shortcut
      context: Qt.WindowShortcut
      onActivated: shortcuts.app.trigger(modelData.command)
    }
  }
}
