// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QString>

#include <filesystem>

// The desktop's list of recently used files: the freedesktop bookmark file
// ($XDG_DATA_HOME/recently-used.xbel) that GTK's and KDE's file panels and launchers read.
// GTK takes no lock on it, so each addition reads the file again just before writing, keeps
// every entry it holds, and replaces it whole: a temporary file in the same folder, synced,
// then renamed over it, readable by its owner only.
class RecentFiles {
public:
    // appName and exec are how this application is listed on an entry ("'plontrim %u'").
    RecentFiles(std::filesystem::path bookmarks, QString appName, QString exec);

    // The user's own bookmark file.
    static std::filesystem::path userBookmarks();

    // Adds the file, or marks it used again now; false when the bookmark file could not
    // be read as one (it is then left as it is) or not written.
    bool add(const std::filesystem::path& file, const QString& mimeType,
             const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    std::filesystem::path m_bookmarks;
    QString m_appName;
    QString m_exec;
};
