// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/export_naming.h"

#include "model/export_name.h"

#include <QCoreApplication>
#include <QStringList>

// Prepares what the export dialogs show: a proposed file name, the extensions on offer and the
// text about clips that differ. The name is built from the first clip's path and the number of
// clips, so clip order matters.
QString suggestedExportName(const std::vector<TrimClip>& clips) {
    if (clips.empty())
        return {};
    return QString::fromStdString(suggestedExportFileName(clips.front().url, clips.size()));
}

const std::vector<std::string>& exportExtensions() {
    // Built once, on the first call, so the returned reference stays valid between calls.
    static const std::vector<std::string> extensions = {"mov", "mp4"};
    return extensions;
}

QString incompatibilityDetail(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromStdString(line);
    // Lines a and b give a, b, an empty line, then the translated sentence.
    return texts.join('\n') + QStringLiteral("\n\n") +
           QCoreApplication::translate("ExportNaming",
                                       "Joining anyway re-encodes the video and takes longer.");
}
