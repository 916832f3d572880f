// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/recent_files.h"
#include "platform/desktop/recent_files_writer.h"
#include "platform/desktop/save_folder.h"

#include <QDBusConnection>

#include <memory>
#include <set>

// The desktop of the running system: Qt's file dialogs, the freedesktop file manager over
// D-Bus, the default browser and the application's own icon.
class SystemDesktop : public Desktop {
public:
    // bus: where the file manager is looked for.
    explicit SystemDesktop(QDBusConnection bus = QDBusConnection::sessionBus());

    std::optional<std::vector<std::filesystem::path>>
    chooseOpen(const std::vector<std::string>& extensions) override;
    std::optional<std::filesystem::path>
    chooseSave(const QString& proposedName, const std::vector<std::string>& extensions) override;
    void reveal(const std::filesystem::path& file) override;
    void openUrl(const QString& address) override;
    void beep() override;
    QIcon applicationIcon() const override;
    // Files the user opened: the first one's folder is where the save panel starts when no
    // export has been saved yet, and each joins the recently used files. The open panel's
    // choice is noted by the panel itself.
    void noteOpened(const std::vector<std::filesystem::path>& files);

    // Where the save panel's last folder is kept; none: not kept.
    void setSettings(QSettings* settings) { m_saveFolder.setSettings(settings); }
    const SaveFolder& saveFolder() const { return m_saveFolder; }
    // The desktop's list of recently used files; none: files are not added.
    void setRecentFiles(std::optional<RecentFiles> recent);
    // Adds a file to that list, once a run, in the background.
    void addRecent(const std::filesystem::path& file);

private:
    QDBusConnection m_bus;
    SaveFolder m_saveFolder;
    std::unique_ptr<RecentFilesWriter> m_recent;
    std::set<std::filesystem::path> m_added;
};

// Where the application icon lives in the resource system.
inline constexpr const char* applicationIconResource = ":/plontrim/workbench/plon_logo.svg";
