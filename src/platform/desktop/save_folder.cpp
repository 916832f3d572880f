// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/save_folder.h"

#include <QFileInfo>

// Suggests the save panel's folder, checking that each candidate is still a directory before
// returning it. saved() stores the folder under the settings key that start() reads first.
QString SaveFolder::start() const {
    if (m_settings) {
        m_settings->beginGroup(settingsGroup);
        const QString last = m_settings->value(folderKey).toString();
        m_settings->endGroup();
        // A folder since removed or unmounted is passed over.
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    if (m_clip) {
        const QString folder = QString::fromStdU16String(m_clip->parent_path().u16string());
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

void SaveFolder::saved(const std::filesystem::path& file) {
    // Set before the settings check, so lastChosenFolder() works without settings too.
    m_chosen = file.parent_path();
    if (!m_settings)
        return;
    m_settings->beginGroup(settingsGroup);
    m_settings->setValue(folderKey, QString::fromStdU16String(file.parent_path().u16string()));
    m_settings->endGroup();
}
