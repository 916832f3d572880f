// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import PlonTrim

// A menu entry with its shortcut written at the right, as a reminder; the key itself is
// handled by AppShortcuts.
MenuItem {
  id: item
  property string shortcutText: ""

  contentItem: RowLayout {
    spacing: 24
    // Read out through the item's own name; the shortcut beside it is only a reminder.
    Text {
      text: item.text
      font: item.font
      color: item.highlighted ? "black" : "white"
      Layout.fillWidth: true
      Accessible.ignored: true
    }
    Text {
      visible: item.shortcutText !== ""
      text: item.shortcutText
      font: item.font
      color: item.highlighted ? "black" : PlonStyle.muted
      Accessible.ignored: true
    }
  }
  Accessible.name: text
  // The style offers only focus over accessibility; a press chooses the entry as a click
  // does, and its menu closes.
  Accessible.onPressAction: item.triggered()
}
