// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/file_filters.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

// Builds file panel filters from extensions given without their dot, and picks the filter to start
// with. The case globs come from comparing each character's lower and upper forms; a digit has
// only one form and stays as it is. filterIndexFor's result also fits the list from
// nameFiltersPerExtension, since that adds exactly one filter per extension, in order.
QString anyCaseGlob(const std::string& extension) {
    QString glob = "*.";
    for (const QChar c : QString::fromStdString(extension)) {
        const QChar lower = c.toLower(), upper = c.toUpper();
        if (lower == upper)
            glob += c;
        else
            glob += QString("[%1%2]").arg(lower, upper);
    }
    return glob;
}

QString nameFilter(const QString& label, const std::vector<std::string>& extensions) {
    QStringList globs;
    for (const std::string& extension : extensions) {
        const QString glob = anyCaseGlob(extension);
        // "mp4" and "MP4" give the same glob, so letter case alone does not make a second entry.
        if (!globs.contains(glob))
            globs << glob;
    }
    return label + " (" + globs.join(' ') + ")";
}

QStringList nameFiltersPerExtension(const std::vector<std::string>& extensions) {
    const QMimeDatabase database;
    QStringList filters;
    for (const std::string& extension : extensions) {
        // Only the made-up name is matched; no such file has to exist.
        const QMimeType type = database.mimeTypeForFile("name." + QString::fromStdString(extension),
                                                        QMimeDatabase::MatchExtension);
        // An extension the database does not know gets its own capitals as label: "xyz" becomes
        // "XYZ".
        const QString label = type.isDefault() || type.comment().isEmpty()
                                  ? QString::fromStdString(extension).toUpper()
                                  : type.comment();
        filters << label + " (*." + QString::fromStdString(extension) + " " +
                       anyCaseGlob(extension) + ")";
    }
    return filters;
}

int filterIndexFor(const QString& proposedName, const std::vector<std::string>& extensions) {
    const auto indexOf = [&](const QString& suffix) {
        const auto found =
            std::find_if(extensions.begin(), extensions.end(), [&](const std::string& e) {
                return QString::fromStdString(e).toLower() == suffix;
            });
        return found == extensions.end() ? -1 : int(found - extensions.begin());
    };
    const int own = indexOf(QFileInfo(proposedName).suffix().toLower());
    if (own >= 0)
        return own;
    // For "clip.avi", {"mov", "mp4"} gives 1, while {"mov", "mkv"} gives max(-1, 0) = 0.
    return std::max(indexOf("mp4"), 0);
}
