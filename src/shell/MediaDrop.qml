// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import PlonTrim

// Makes its content a drop target for files: a ring lights up while a drag that carries
// files hovers, enabled or not; a drop, when enabled, hands the local file URLs to
// receive in one list, in the order the drag gave them. Controls of the content that take
// drops of their own get them first.
Item {
  id: target
  property bool isEnabled: true
  readonly property bool targeted: area.containsDrag
  default property alias content: holder.data

  signal receive(var urls)

  DropArea {
    id: area
    objectName: "mediaDropArea"
    anchors.fill: parent
    keys: ["text/uri-list"]
    onEntered: (drag) => {
      drag.accepted = MediaDropRules.carriesFiles(drag.urls);
    }
    onDropped: (drop) => {
      if (!target.isEnabled) {
        drop.accepted = false;
        return;
      }
      const files = MediaDropRules.fileUrls(drop.urls);
      drop.acceptProposedAction();
      // Delivered after the drop has ended, so a receiver may change windows.
      if (files.length > 0)
        Qt.callLater(() => target.receive(files));
    }
  }

  Item {
    id: holder
    anchors.fill: parent
  }

  Rectangle {
    objectName: "mediaDropRing"
    anchors.fill: parent
    anchors.margins: 3
    radius: 12
    color: "transparent"
    border.width: 2
    border.color: PlonStyle.accent
    antialiasing: true
    visible: target.targeted
    Accessible.ignored: true
  }
}
