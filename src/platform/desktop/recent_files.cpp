// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/recent_files.h"

#include "platform/base/file_descriptor.h"

#include <QDomDocument>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds files to the freedesktop bookmark list as an edit of its XML tree. add() loads the tree or
// starts a new one, finds or creates the file's bookmark and this application's entry inside it,
// and hands the serialized result to replaceWhole(). Elements it does not touch are written back
// with the rest, which is how other applications' entries survive.
const QString bookmarkNamespace =
    QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace =
    QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString metadataOwner = QStringLiteral("http://freedesktop.org");

// Qt gives milliseconds, and the literal 000 pads them to six digits: 12:30:05.042 UTC ends in
// "T12:30:05.042000Z".
QString stamp(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz000Z"));
}

QDomElement childNamed(const QDomElement& parent, const QString& tag) {
    return parent.firstChildElement(tag);
}

// A QDomElement is a handle to a shared node, so appending to the by-value parent changes the
// document itself. The tag is compared as written, prefix included.
QDomElement childOrNew(QDomDocument& document, QDomElement parent, const QString& tag) {
    QDomElement child = childNamed(parent, tag);
    if (child.isNull())
        child = parent.appendChild(document.createElement(tag)).toElement();
    return child;
}

// One bookmark may carry several metadata blocks with different owners. Only the one owned by
// metadataOwner is used or created; the others stay as they are.
QDomElement freedesktopMetadata(QDomDocument& document, QDomElement bookmark) {
    QDomElement info = childOrNew(document, bookmark, QStringLiteral("info"));
    for (QDomElement metadata = info.firstChildElement(QStringLiteral("metadata"));
         !metadata.isNull(); metadata = metadata.nextSiblingElement(QStringLiteral("metadata")))
        if (metadata.attribute(QStringLiteral("owner")) == metadataOwner)
            return metadata;
    QDomElement metadata =
        info.appendChild(document.createElement(QStringLiteral("metadata"))).toElement();
    metadata.setAttribute(QStringLiteral("owner"), metadataOwner);
    return metadata;
}

// Writes the bytes under the name through a new file beside it: all or nothing.
bool replaceWhole(const std::filesystem::path& target, const QByteArray& bytes) {
    // Appended in steps: GCC 12 mistakes "." + name for an overlapping copy (-Wrestrict).
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    // The temporary file must share the target's folder, because rename() replaces a file
    // atomically only within one file system.
    std::string pattern = target.parent_path() / hidden;
    // mkstemp writes the generated name over the X's in pattern, so the rename and unlink below
    // use the real name.
    FileDescriptor file(::mkstemp(pattern.data()));
    if (!file.isOpen())
        return false;
    bool written = ::fchmod(file.get(), S_IRUSR | S_IWUSR) == 0;
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted call is retried at the same position; any other error, or no progress, ends the
    // loop as a failure.
    for (qsizetype at = 0; written && at < bytes.size();) {
        const ssize_t done = ::write(file.get(), bytes.constData() + at, bytes.size() - at);
        if (done < 0 && errno == EINTR)
            continue;
        written = done > 0;
        at += done > 0 ? done : 0;
    }
    // Syncing before the rename keeps a crash from leaving the target's name on a file whose data
    // never reached the disk.
    written = written && ::fsync(file.get()) == 0;
    // close() stands first so that it runs even after a failed write, and its own error counts
    // too.
    written = file.close() == 0 && written;
    // The rename is tried only after a complete write. On either failure the temporary file is
    // removed and the target keeps its old content.
    if (!written || ::rename(pattern.c_str(), target.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    return true;
}

} // namespace

RecentFiles::RecentFiles(std::filesystem::path bookmarks, QString appName, QString exec)
    : m_bookmarks(std::move(bookmarks)), m_appName(std::move(appName)), m_exec(std::move(exec)) {}

std::filesystem::path RecentFiles::userBookmarks() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(data.toStdU16String()) / "recently-used.xbel";
}

bool RecentFiles::add(const std::filesystem::path& file, const QString& mimeType,
                      const QDateTime& now) {
    QDomDocument document;
    QFile existing(QString::fromStdU16String(m_bookmarks.u16string()));
    if (existing.open(QIODevice::ReadOnly)) {
        // Another application's entries are not ours to lose: an unreadable file stays.
        if (!document.setContent(existing.readAll()))
            return false;
        if (document.documentElement().tagName() != QLatin1String("xbel"))
            return false;
    } else if (existing.exists()) {
        // The file is there but cannot be opened; starting a fresh list would replace it.
        return false;
    } else {
        document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = document.createElement(QStringLiteral("xbel"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        root.setAttribute(QStringLiteral("xmlns:bookmark"), bookmarkNamespace);
        root.setAttribute(QStringLiteral("xmlns:mime"), mimeNamespace);
        document.appendChild(root);
    }
    QDomElement root = document.documentElement();
    const QString href = QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()))
                             .toString(QUrl::FullyEncoded);
    const QString time = stamp(now);

    QDomElement bookmark;
    for (QDomElement each = root.firstChildElement(QStringLiteral("bookmark")); !each.isNull();
         each = each.nextSiblingElement(QStringLiteral("bookmark")))
        if (each.attribute(QStringLiteral("href")) == href)
            bookmark = each;
    // "added" is set only here, so it keeps the time of the first addition while the two stamps
    // below move with each use.
    if (bookmark.isNull()) {
        bookmark = root.appendChild(document.createElement(QStringLiteral("bookmark"))).toElement();
        bookmark.setAttribute(QStringLiteral("href"), href);
        bookmark.setAttribute(QStringLiteral("added"), time);
    }
    bookmark.setAttribute(QStringLiteral("modified"), time);
    bookmark.setAttribute(QStringLiteral("visited"), time);

    QDomElement metadata = freedesktopMetadata(document, bookmark);
    childOrNew(document, metadata, QStringLiteral("mime:mime-type"))
        .setAttribute(QStringLiteral("type"), mimeType);
    QDomElement applications =
        childOrNew(document, metadata, QStringLiteral("bookmark:applications"));
    QDomElement application;
    for (QDomElement each = applications.firstChildElement(QStringLiteral("bookmark:application"));
         !each.isNull(); each = each.nextSiblingElement(QStringLiteral("bookmark:application")))
        if (each.attribute(QStringLiteral("name")) == m_appName)
            application = each;
    // The entry is matched by name alone, so one that already exists keeps its exec value.
    if (application.isNull()) {
        application =
            applications.appendChild(document.createElement(QStringLiteral("bookmark:application")))
                .toElement();
        application.setAttribute(QStringLiteral("name"), m_appName);
        application.setAttribute(QStringLiteral("exec"), m_exec);
        // Starts at 0 because the increment below runs for new entries as well, making the first
        // use count 1.
        application.setAttribute(QStringLiteral("count"), 0);
    }
    application.setAttribute(QStringLiteral("modified"), time);
    application.setAttribute(QStringLiteral("count"),
                             application.attribute(QStringLiteral("count")).toInt() + 1);

    // The error needs no check: without the folder, mkstemp fails and replaceWhole returns false.
    std::error_code ignored;
    std::filesystem::create_directories(m_bookmarks.parent_path(), ignored);
    return replaceWhole(m_bookmarks, document.toByteArray(2));
}
