// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/snapping_setting.h"

#include "tool/tool_view.h"

#include <QObject>

namespace {

// Keeps one boolean in the settings and ties it to a tool in both directions: the stored value
// goes into the tool first, then each change the tool signals is written back.
const QString snappingKey = QStringLiteral("Trim/snapToKeyframes");

} // namespace

SnappingSetting::SnappingSetting(QSettings& settings) : m_settings(settings) {}

bool SnappingSetting::value() const {
    return m_settings.value(snappingKey, true).toBool();
}

void SnappingSetting::setValue(bool snapping) {
    m_settings.setValue(snappingKey, snapping);
}

void SnappingSetting::follow(ToolView& tool) {
    tool.setSnapping(value());
    // Connecting after the value is set keeps that first change from being written back. The
    // connection ends with the tool, but the lambda uses this object, which must live as long.
    QObject::connect(&tool, &ToolView::snappingChanged, &tool,
                     [this, &tool] { setValue(tool.snapping()); });
}
