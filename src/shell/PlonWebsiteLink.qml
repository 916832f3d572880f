// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import PlonTrim

// A link to the maker's website: the leading text, the site's name underlined in the
// accent colour, the trailing text. A click, the accessibility press, or Return, Enter or
// Space once Tab has moved focus here asks for the site to be opened.
Item {
  id: link
  required property string host
  property string leading: ""
  property string trailing: ""
  readonly property string helpText: "Opens the PlonTools website"
  readonly property bool hovered: hover.hovered

  signal clicked()

  implicitWidth: label.implicitWidth
  implicitHeight: label.implicitHeight
  activeFocusOnTab: true

  function accessiblePressAction() {
    link.clicked();
  }

  // Only Tab gives the link focus, so focus alone means the ring shows.
  Keys.onShortcutOverride: (event) => event.accepted = PlonStyle.pressesFocused(event.key)
  Keys.onPressed: (event) => {
    if (PlonStyle.pressesFocused(event.key)) {
      event.accepted = true;
      link.clicked();
    }
  }

  PlonFocusRing {
    control: link
    shown: link.activeFocus
    cornerRadius: 2
  }

  // Read out as the link's own name.
  Text {
    id: label
    objectName: "websiteLinkText"
    width: link.width > 0 ? link.width : implicitWidth
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
    textFormat: Text.StyledText
    font.pixelSize: 12
    font.weight: Font.Medium
    color: PlonStyle.muted
    text: WebsiteLink.markup(link.leading, link.host, link.trailing, PlonStyle.accent)
    Accessible.ignored: true
  }

  HoverHandler {
    id: hover
    cursorShape: Qt.PointingHandCursor
  }
  TapHandler {
    onTapped: link.clicked()
  }

  ToolTip.visible: hovered
  ToolTip.delay: 600
  ToolTip.text: helpText

  Accessible.role: Accessible.Link
  Accessible.name: leading + host + trailing
  Accessible.description: helpText
}
