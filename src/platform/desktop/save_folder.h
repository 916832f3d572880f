// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSettings>
#include <QString>

#include <filesystem>
#include <optional>

// Where the save panel opens: the folder the last export was saved to, kept in the
// settings beside the window frame, else the folder of the first clip the user opened.
// Qt's own panel would open in the working folder, which for a launch from the desktop is
// the home folder, far from the videos.
class SaveFolder {
public:
    // Without settings the last folder is not kept.
    void setSettings(QSettings* settings) { m_settings = settings; }

    // The first of the clips the user opened last.
    void setOpenedClip(std::filesystem::path clip) { m_clip = std::move(clip); }

    // The folder to start in; empty when there is none to suggest.
    QString start() const;
    // A file was chosen in the panel: its folder is the next start.
    void saved(const std::filesystem::path& file);
    // The folder of the file last chosen in this run: where its export is written.
    const std::optional<std::filesystem::path>& lastChosenFolder() const { return m_chosen; }

    static inline const QString settingsGroup = QStringLiteral("SavePanel");
    static inline const QString folderKey = QStringLiteral("lastFolder");

private:
    QSettings* m_settings = nullptr;
    std::optional<std::filesystem::path> m_clip;
    std::optional<std::filesystem::path> m_chosen;
};
