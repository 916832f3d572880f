// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSettings>

class ToolView;

// Whether trim points snap to keyframes, kept in the settings so that a new project starts
// with the user's last choice. On unless the user turned it off.
class SnappingSetting {
public:
    explicit SnappingSetting(QSettings& settings);

    bool value() const;
    void setValue(bool snapping);
    // Gives the tool the saved choice and keeps each choice the user makes in it.
    void follow(ToolView& tool);

private:
    QSettings& m_settings;
};
