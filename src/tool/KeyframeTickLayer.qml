// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import PlonTrim

// The selected clip's keyframes across the range bar, where a cut can land: bright in the
// trimmed range, quieter outside. Decoration only.
KeyframeTicksItem {
  objectName: "keyframeTicks"
  color: Qt.rgba(1, 1, 1, 0.85)
  quietColor: Qt.rgba(1, 1, 1, 0.3)
  enabled: false
  Accessible.ignored: true
}
