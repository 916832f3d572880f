// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/recent_files.h"
#include "platform/desktop/recent_files_writer.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// What GTK writes, with two applications' entries and one of ours from before.
constexpr const char* otherApplications = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/u/letter.odt" added="2026-01-02T10:00:00.000000Z" modified="2026-01-02T10:00:00.000000Z" visited="2026-01-02T10:00:00.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/vnd.oasis.opendocument.text"/>
        <bookmark:groups><bookmark:group>office</bookmark:group></bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="LibreOffice" exec="&apos;soffice %u&apos;" modified="2026-01-02T10:00:00.000000Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
  <bookmark href="file:///videos/a%20b.mp4" added="2026-01-03T10:00:00.000000Z" modified="2026-01-03T10:00:00.000000Z" visited="2026-01-03T10:00:00.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="video/mp4"/>
        <bookmark:applications>
          <bookmark:application name="Videos" exec="&apos;totem %u&apos;" modified="2026-01-03T10:00:00.000000Z" count="1"/>
          <bookmark:application name="PlonTrim" exec="&apos;plontrim %u&apos;" modified="2026-01-03T10:00:00.000000Z" count="2"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// A failed open or parse is recorded with EXPECT, because ASSERT can't be used in a function that
// returns a value. The caller then goes on with an empty document, in which the lookups below find
// nothing.
QDomDocument read(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    EXPECT_TRUE(document.setContent(file.readAll()));
    return document;
}

// Compares href as it stands in the file, so callers pass the percent-encoded form, such as
// a%20b.mp4. Returns the first match, or a null element if there is none; duplicates have to be
// caught by counting the bookmarks.
QDomElement bookmarkFor(const QDomDocument& document, const QString& href) {
    for (QDomElement each = document.documentElement().firstChildElement("bookmark");
         !each.isNull(); each = each.nextSiblingElement("bookmark"))
        if (each.attribute("href") == href)
            return each;
    return {};
}

// The document is parsed without namespace processing, so tags are looked up with their prefix as
// part of the name. A missing level gives a null element, whose children are null too, so the
// chain needs no checks in between.
QDomElement applicationNamed(const QDomElement& bookmark, const QString& name) {
    const QDomElement applications = bookmark.firstChildElement("info")
                                         .firstChildElement("metadata")
                                         .firstChildElement("bookmark:applications");
    for (QDomElement each = applications.firstChildElement("bookmark:application"); !each.isNull();
         each = each.nextSiblingElement("bookmark:application"))
        if (each.attribute("name") == name)
            return each;
    return {};
}

// GoogleTest builds a new fixture for each test, so each one starts with its own empty folder. The
// members depend on their order: path is made from folder, and recent from path.
class RecentFilesTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Only the name is composed here; neither the "share" folder nor the file exists until a test
    // or RecentFiles creates it.
    QString path = folder.filePath("share/recently-used.xbel");
    RecentFiles recent{path.toStdString(), "PlonTrim", "'plontrim %u'"};
    // The 60 milliseconds show that the fraction is padded: the time is written as
    // 15:04:05.060000Z.
    QDateTime now = QDateTime(QDate(2026, 12, 30), QTime(15, 4, 5, 60), Qt::UTC);
};

} // namespace

// Starts from two bookmarks, then adds one new file and one that is already listed, to see both
// the insertion and the update beside entries that must not change.
TEST_F(RecentFilesTest, AddingKeepsEveryOtherEntryAndCountsOurUse) {
    QDir().mkpath(folder.filePath("share"));
    QFile seeded(path);
    ASSERT_TRUE(seeded.open(QIODevice::WriteOnly));
    seeded.write(otherApplications);
    // Closing flushes the text to disk, which must happen before add reads the same path.
    seeded.close();

    ASSERT_TRUE(recent.add("/videos/Holiday Trimmed.mp4", "video/mp4", now));
    ASSERT_TRUE(recent.add("/videos/a b.mp4", "video/mp4", now));

    const QDomDocument document = read(path);
    const QDomElement letter = bookmarkFor(document, "file:///home/u/letter.odt");
    ASSERT_FALSE(letter.isNull()) << "another application's file survives";
    EXPECT_EQ(applicationNamed(letter, "LibreOffice").attribute("count"), "3");
    // The group isn't something this test's additions write, so its survival shows that unrelated
    // elements are carried over.
    EXPECT_EQ(letter.firstChildElement("info")
                  .firstChildElement("metadata")
                  .firstChildElement("bookmark:groups")
                  .text(),
              "office");

    const QDomElement saved = bookmarkFor(document, "file:///videos/Holiday%20Trimmed.mp4");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.attribute("added"), "2026-12-30T15:04:05.060000Z");
    EXPECT_EQ(saved.attribute("visited"), "2026-12-30T15:04:05.060000Z");
    EXPECT_EQ(saved.firstChildElement("info").firstChildElement("metadata").attribute("owner"),
              "http://freedesktop.org");
    EXPECT_EQ(saved.firstChildElement("info")
                  .firstChildElement("metadata")
                  .firstChildElement("mime:mime-type")
                  .attribute("type"),
              "video/mp4");
    // A new bookmark starts our count at 1 and takes the command given to the RecentFiles
    // constructor.
    const QDomElement ours = applicationNamed(saved, "PlonTrim");
    EXPECT_EQ(ours.attribute("exec"), "'plontrim %u'");
    EXPECT_EQ(ours.attribute("count"), "1");

    const QDomElement again = bookmarkFor(document, "file:///videos/a%20b.mp4");
    EXPECT_EQ(again.attribute("added"), "2026-01-03T10:00:00.000000Z") << "first use kept";
    EXPECT_EQ(again.attribute("modified"), "2026-12-30T15:04:05.060000Z");
    // Our seeded count of 2 becomes 3, while the other application's count on the same bookmark
    // stays at 1.
    EXPECT_EQ(applicationNamed(again, "PlonTrim").attribute("count"), "3");
    EXPECT_EQ(applicationNamed(again, "Videos").attribute("count"), "1");
    // Two seeded bookmarks and one new one make three. Tags such as bookmark:group have another
    // full name and aren't counted.
    EXPECT_EQ(document.documentElement().elementsByTagName("bookmark").count(), 3);
}

// The "share" folder isn't made first, so add has to create the folder as well as the file.
TEST_F(RecentFilesTest, ANewFileIsTheFreedesktopFormatReadableByItsOwnerOnly) {
    ASSERT_TRUE(recent.add("/videos/clip.mov", "video/quicktime", now));
    const QDomDocument document = read(path);
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), "xbel");
    EXPECT_EQ(root.attribute("xmlns:bookmark"),
              "http://www.freedesktop.org/standards/desktop-bookmarks");
    EXPECT_EQ(root.attribute("xmlns:mime"),
              "http://www.freedesktop.org/standards/shared-mime-info");
    EXPECT_FALSE(bookmarkFor(document, "file:///videos/clip.mov").isNull());
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type; 0600 is read and write for
    // the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Hidden files are listed too, so that a leftover with a leading dot would show up.
    EXPECT_EQ(QDir(folder.filePath("share")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"recently-used.xbel"})
        << "no temporary file is left";
}

// Covers two kinds of damage: text that isn't complete XML, and well-formed XML whose root isn't
// xbel. In both cases add must report failure and leave the bytes unchanged.
TEST_F(RecentFilesTest, AFileThatIsNotABookmarkListIsLeftAsItIs) {
    QDir().mkpath(folder.filePath("share"));
    for (const QByteArray& content : {QByteArray("<xbel><bookmark"), QByteArray("<html/>")}) {
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(content);
        damaged.close();
        EXPECT_FALSE(recent.add("/videos/clip.mp4", "video/mp4", now));
        ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
        EXPECT_EQ(damaged.readAll(), content);
    }
}

// The writer works in the background; what was queued before it goes is written, in order,
// each file once per addition, with its type looked up from its name.
TEST_F(RecentFilesTest, TheBackgroundWriterWritesEveryQueuedFileBeforeItGoes) {
    {
        // The inner scope ends the writer's life before the final read, since its destructor is
        // what waits for the remaining additions.
        RecentFilesWriter writer(recent);
        writer.add("/videos/one.mp4");
        writer.add("/videos/two.mov");
        writer.flush();
        // Files are written in the order queued, so finding the second one after flush means that
        // the first has been handled too.
        EXPECT_FALSE(bookmarkFor(read(path), "file:///videos/two.mov").isNull())
            << "flush waits for the queue";
        // No flush follows these twenty, which leaves it to the destructor to write whatever is
        // still queued.
        for (int i = 0; i < 20; ++i)
            writer.add("/videos/three.m4v");
    }
    const QDomDocument document = read(path);
    // One bookmark each for one, two and three: the twenty additions share a single entry and show
    // only in its count.
    EXPECT_EQ(document.documentElement().elementsByTagName("bookmark").count(), 3);
    const QDomElement three = bookmarkFor(document, "file:///videos/three.m4v");
    EXPECT_EQ(applicationNamed(three, "PlonTrim").attribute("count"), "20")
        << "the queue was drained when the writer went";
    // No type was passed to the writer, so this one must come from the .mov extension.
    EXPECT_EQ(bookmarkFor(document, "file:///videos/two.mov")
                  .firstChildElement("info")
                  .firstChildElement("metadata")
                  .firstChildElement("mime:mime-type")
                  .attribute("type"),
              "video/quicktime");
}
