// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/system_desktop.h"

#include "model/export_name.h"
#include "support/fixtures.h"
#include "support/qt/private_bus.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Stands in for the file manager: remembers what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    // Exported as a D-Bus method, so its name and both argument types must match what callers
    // send, even though the second argument is ignored.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// Catches what would go to the browser or the file manager's folder view.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // QDesktopServices finds the handler by its name as text, so open must stay a slot taking one
    // QUrl. The handlers hold for the whole process, so nothing reaches a real browser while a
    // catcher lives.
    UrlCatcher() {
        QDesktopServices::setUrlHandler("file", this, "open");
        QDesktopServices::setUrlHandler("https", this, "open");
    }
    // Without this the process-wide handlers would still be set for this object's schemes after
    // the test that needed them.
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("https");
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// The fake file manager and the desktop use two connections to one private bus, so the request
// makes the full trip over D-Bus within a single process.
TEST(SystemDesktop, RevealAsksTheFileManagerToSelectTheFile) {
    PrivateBus bus;
    if (!bus.ready())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection service = bus.connect("file-manager");
    FakeFileManager manager;
    // The object is registered before the service name, so that whoever finds the name also finds
    // the object behind it.
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    UrlCatcher catcher;

    SystemDesktop desktop(bus.connect("app"));
    desktop.reveal("/tmp/Holiday Joined #2.mp4");
    // The fake lives in this thread and receives calls only while events are processed, so the
    // wait is also what delivers the request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }));
    // The '#' must be written as %23, or the rest of the name would be read as a URL fragment.
    EXPECT_EQ(manager.shown, QStringList{"file:///tmp/Holiday Joined %232.mp4"});
    // A fallback that shouldn't come gives nothing to wait for, so the test allows it 100 ms to
    // appear.
    QTest::qWait(100);
    EXPECT_TRUE(catcher.opened.isEmpty()) << "no fallback when the file manager answers";
    QDBusConnection::disconnectFromBus("file-manager");
    QDBusConnection::disconnectFromBus("app");
}

TEST(SystemDesktop, RevealOpensTheFolderWithoutAFileManager) {
    PrivateBus bus;
    if (!bus.ready())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    UrlCatcher catcher;
    {
        // The inner scope destroys the desktop before its connection is dropped by name.
        SystemDesktop desktop(bus.connect("lonely"));
        desktop.reveal("/tmp/clips/Beach.mov");
        // Nobody owns the file manager's name on this bus. The fallback follows once that failure
        // is known, so the test has to process events first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.opened.isEmpty(); }));
        EXPECT_EQ(catcher.opened.front(), QUrl::fromLocalFile("/tmp/clips"));
    }
    QDBusConnection::disconnectFromBus("lonely");

    // No bus at all: straight to the folder.
    catcher.opened.clear();
    // This name was never connected, so the folder must be opened before reveal returns; the check
    // below doesn't wait.
    SystemDesktop offline(QDBusConnection("never-connected"));
    offline.reveal("/tmp/clips/Beach.mov");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.front(), QUrl::fromLocalFile("/tmp/clips"));
}

TEST(SystemDesktop, OpenUrlGoesToTheBrowserAndTheIconIsTheLogo) {
    UrlCatcher catcher;
    SystemDesktop desktop;
    desktop.openUrl("https://example.org/plontrim");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.front(), QUrl("https://example.org/plontrim"));

    const QIcon icon = desktop.applicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (int side : {40, 198}) {
        const QImage image = icon.pixmap(side).toImage();
        EXPECT_EQ(image.width(), side);
        // Orange in the tile's corner region, away from the dark glyph.
        const QColor colour = image.pixelColor(side * 12 / 100, side * 30 / 100);
        EXPECT_GT(colour.red(), 200) << side;
        // Red must also exceed blue by more than 60, since a white or light grey pixel would pass
        // the first check alone.
        EXPECT_GT(colour.red(), colour.blue() + 60) << side;
    }
}

namespace {

// Answers the next modal file dialog: checks it, then accepts it with a file name or
// rejects it.
void answerPanel(std::function<void(QFileDialog&)> answer) {
    // The timer has to be set up before the panel opens, because the call that opens it blocks
    // until the panel is closed. The panel's own event loop then runs the timer.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The panel isn't up yet, so the timer tries again 20 ms later.
        if (!panel)
            return;
        // Stopped before the answer runs, since an answer may process events itself, as
        // listedFiles does, and would otherwise be started a second time.
        timer->stop();
        timer->deleteLater();
        answer(*panel);
    });
    timer->start(20);
}

// The names the panel lists as choosable in its current folder, once it has read it.
QStringList listedFiles(QFileDialog& panel) {
    // These are the inner parts of Qt's own widget dialog, found by object name or type; a panel
    // without them gives an empty list.
    auto* view = panel.findChild<QListView*>("listView");
    auto* model = panel.findChild<QFileSystemModel*>();
    if (!view || !model)
        return {};
    // The model reads folders in the background, so rows appear under this index only after events
    // have been processed.
    const QModelIndex folder = model->index(panel.directory().absolutePath());
    // An empty folder lists nothing once the wait runs out; the caller's check says so.
    static_cast<void>(QTest::qWaitFor([&] { return model->rowCount(folder) > 0; }));
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex index = model->index(row, 0, folder);
        // A filtered-out file is either hidden or disabled, depending on the platform.
        if (model->isDir(index) || !(model->flags(index) & Qt::ItemIsEnabled))
            continue;
        names << model->fileName(index);
    }
    // The sort goes by character code, which puts capitals first: "D.MOV" comes before "a.mp4".
    names.sort();
    return names;
}

} // namespace

// Each row opens a real panel, records its state from inside and accepts it. The checks come after
// chooseSave returns, so the recorded values are declared outside the lambda.
TEST(SystemDesktop, SavePanelProposesTheNameWithItsOwnContainerSelected) {
    const std::filesystem::path folder = scratchDirectory("save_panel");
    SystemDesktop desktop;
    struct Case {
        QString proposed;
        int selected; // among {mov, mp4}
    };
    for (const Case& row : {Case{"Holiday Joined.mov", 0}, Case{"Holiday Trimmed.mp4", 1}}) {
        QStringList filters;
        QString selectedFilter;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        bool canCreateFolders = false;
        QString proposed, suffix;
        answerPanel([&](QFileDialog& panel) {
            filters = panel.nameFilters();
            selectedFilter = panel.selectedNameFilter();
            mode = panel.acceptMode();
            suffix = panel.defaultSuffix();
            canCreateFolders = !panel.testOption(QFileDialog::ReadOnly);
            auto* name = panel.findChild<QLineEdit*>("fileNameEdit");
            // Read before the folder and file are set below, because selectFile overwrites this
            // field and the panel's own proposal would be lost.
            proposed = name ? name->text() : QString();
            panel.setDirectory(QString::fromStdString(folder.string()));
            panel.selectFile(row.proposed);
            // accept is protected in QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(&panel, "accept");
        });
        const auto chosen = desktop.chooseSave(row.proposed, {"mov", "mp4"});
        // Must hold before the filters are indexed here and through row.selected.
        ASSERT_EQ(filters.size(), 2);
        EXPECT_TRUE(filters[0].endsWith("(*.mov *.[mM][oO][vV])"));
        EXPECT_TRUE(filters[1].endsWith("(*.mp4 *.[mM][pP]4)"));
        EXPECT_EQ(selectedFilter, filters[row.selected]) << row.proposed.toStdString();
        EXPECT_EQ(mode, QFileDialog::AcceptSave);
        EXPECT_TRUE(suffix.isEmpty()) << "a name typed without an extension stays as typed";
        EXPECT_TRUE(canCreateFolders);
        EXPECT_EQ(proposed, row.proposed);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, folder / row.proposed.toStdString());
    }

    // Choosing the other container in the panel keeps the name readable.
    QString renamed;
    answerPanel([&](QFileDialog& panel) {
        auto* types = panel.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(types);
        types->setCurrentIndex(0);
        // Setting the index from code doesn't emit activated, which Qt keeps for a user's choice.
        // The dialog listens to that signal and swaps the extension for the one in the new
        // filter's first glob, here the plain *.mov.
        emit types->activated(0);
        renamed = panel.findChild<QLineEdit*>("fileNameEdit")->text();
        panel.reject();
    });
    // The result isn't needed: the panel is rejected and only the renamed text matters.
    desktop.chooseSave("Holiday Trimmed.mp4", {"mov", "mp4"});
    EXPECT_EQ(renamed, "Holiday Trimmed.mov");

    // A name typed without an extension comes back without one.
    answerPanel([&](QFileDialog& panel) {
        panel.setDirectory(QString::fromStdString(folder.string()));
        panel.findChild<QLineEdit*>("fileNameEdit")->setText("Holiday");
        QMetaObject::invokeMethod(&panel, "accept");
    });
    // The selected filter is the one for mov, and yet no extension is added to "Holiday".
    EXPECT_EQ(desktop.chooseSave("Clip Trimmed.mov", {"mov", "mp4"}), folder / "Holiday");

    answerPanel([](QFileDialog& panel) { panel.reject(); });
    // Cancelling gives no path, which differs from an empty one.
    EXPECT_EQ(desktop.chooseSave("Clip Trimmed.mp4", {"mp4"}), std::nullopt);
}

// A first clip with a name near the file system's limit still gives a name the panel
// proposes, returns and the file system takes.
TEST(SystemDesktop, SavePanelTakesTheNameSuggestedForAVeryLongFirstName) {
    const std::filesystem::path folder = scratchDirectory("save_panel_long_name");
    // 247 characters, two of them two bytes long in UTF-8.
    const std::string stem = "Ferienfilm \xc3\xa4\xc3\xb6 " + std::string(247 - 14, 'x');
    // The stem takes 249 bytes and ".mp4" makes it 253. The limit is compared with size(), so it
    // counts bytes and not characters.
    const std::string suggested = suggestedExportFileName(folder / (stem + ".mp4"), 1);
    ASSERT_LE(suggested.size(), maximumFileNameBytes);
    const QString proposed = QString::fromStdString(suggested);
    QString shown;
    answerPanel([&](QFileDialog& panel) {
        // Recorded before selectFile sets the name again, so it shows what the panel itself made
        // of the proposal.
        shown = panel.findChild<QLineEdit*>("fileNameEdit")->text();
        panel.setDirectory(QString::fromStdString(folder.string()));
        panel.selectFile(proposed);
        QMetaObject::invokeMethod(&panel, "accept");
    });
    const auto chosen = SystemDesktop().chooseSave(proposed, {"mov", "mp4"});
    EXPECT_EQ(shown, proposed);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder / suggested);
    // Creating the file is the real proof, since a name over the file system's limit would fail
    // here and leave nothing to find.
    std::ofstream(*chosen) << "x";
    EXPECT_TRUE(std::filesystem::exists(*chosen)) << "the file system takes the name";
}

// The folder mixes accepted and other extensions, so the list shows what the filter lets through,
// while the typed names show that several files come back in order.
TEST(SystemDesktop, OpenPanelListsEveryAcceptedKindTogetherAndReturnsSeveralFiles) {
    const std::filesystem::path folder = scratchDirectory("open_panel");
    for (const char* name : {"a.mp4", "b.mov", "c.m4v", "D.MOV", "e.qt", "f.f4v", "g.txt"})
        std::ofstream(folder / name) << "x";
    SystemDesktop desktop;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList filters, listed;
    answerPanel([&](QFileDialog& panel) {
        fileMode = panel.fileMode();
        filters = panel.nameFilters();
        panel.setDirectory(QString::fromStdString(folder.string()));
        // Has to be read while the panel is open and after its folder is set; listedFiles waits
        // for the folder's contents.
        listed = listedFiles(panel);
        const QString a = QString::fromStdString((folder / "a.mp4").string());
        const QString b = QString::fromStdString((folder / "b.mov").string());
        // Qt's file name field takes several files as quoted names separated by spaces, and full
        // paths make the result independent of the current folder.
        panel.findChild<QLineEdit*>("fileNameEdit")->setText("\"" + a + "\" \"" + b + "\"");
        QMetaObject::invokeMethod(&panel, "accept");
    });
    const auto chosen = desktop.chooseOpen({"mp4", "mov", "m4v"});
    EXPECT_EQ(fileMode, QFileDialog::ExistingFiles);
    EXPECT_EQ(filters, QStringList{"Videos (*.[mM][pP]4 *.[mM][oO][vV] *.[mM]4[vV])"});
    // e.qt, f.f4v and g.txt are filtered out, while D.MOV stays although the extensions were given
    // in lower case.
    EXPECT_EQ(listed, (QStringList{"D.MOV", "a.mp4", "b.mov", "c.m4v"}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (std::vector<std::filesystem::path>{folder / "a.mp4", folder / "b.mov"}))
        << "an MPEG-4 and a QuickTime movie are picked together";

    answerPanel([](QFileDialog& panel) { panel.reject(); });
    EXPECT_EQ(desktop.chooseOpen({"mp4"}), std::nullopt);
}

#include "system_desktop_test.moc"
