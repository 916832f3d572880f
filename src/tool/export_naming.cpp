#include "tool/export_naming.h"

#include <QStringList>

QString suggestedExportName(const std::vector<TrimClip>& clips) {
    if (clips.empty())
        return {};
    const std::filesystem::path& url = clips.front().url;
    const QString stem = QString::fromStdString(url.stem().string());
    const QString extension =
        QString::fromStdString(url.extension().string()).toLower() == ".mov" ? "mov" : "mp4";
    return stem + (clips.size() == 1 ? " Trimmed." : " Joined.") + extension;
}

const std::vector<std::string>& exportTypes() {
    static const std::vector<std::string> types = {"video/quicktime", "video/mp4"};
    return types;
}

QString incompatibilityDetail(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromStdString(line);
    return texts.join('\n') + "\n\nJoining anyway re-encodes the video and takes longer.";
}
