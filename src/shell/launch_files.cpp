// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/launch_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

// Turns command-line arguments into absolute, normalised paths in the order given, and picks the
// version text to show. Files are not checked for existence here, so a mistyped plain name is
// still returned.
std::vector<std::filesystem::path> launchFiles(const QStringList& arguments,
                                               const QString& workingFolder) {
    // A scheme is two or more letters before a colon, so "C:" or "a:b.mp4" stay names.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    std::vector<std::filesystem::path> files;
    const QDir base(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        QString local;
        // Tested before the general scheme pattern, which would match "file:" too.
        if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (!url.isLocalFile())
                continue;
            local = url.toLocalFile();
        } else if (scheme.match(argument).hasMatch() &&
                   !QFileInfo::exists(base.filePath(argument))) {
            // Skipped only when no file of that name exists in the folder; an existing "ab:c.mp4"
            // is taken as a name.
            continue;
        } else {
            local = base.absoluteFilePath(argument);
        }
        files.emplace_back(QDir::cleanPath(local).toStdU16String());
    }
    return files;
}

QString shortVersion(const char* buildVersion) {
    // A null or blank version counts as none.
    const QString version = QString::fromUtf8(buildVersion ? buildVersion : "").trimmed();
    return version.isEmpty() ? QStringLiteral("1.1") : version;
}
