import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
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

  Component {
    id: menuMaker
    Menu {
      id: menu
      property var entries: []
      readonly property bool listsWindows: title === "Window"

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

  Component.onCompleted: {
    for (const entry of app.menus) {
      const menu = menuMaker.createObject(null, { title: entry.title, entries: entry.items });
      for (const item of entry.items) {
        if (item.separator) {
          menu.addItem(separatorMaker.createObject(null));
        } else {
          const made = itemMaker.createObject(null, { text: item.title, shortcutText: item.shortcut });
          made.triggered.connect(() => bar.app.trigger(item.command));
          menu.addItem(made);
        }
      }
      bar.addMenu(menu);
    }
  }
}
