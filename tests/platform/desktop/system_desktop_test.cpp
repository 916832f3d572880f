#include "platform/desktop/system_desktop.h"

#include "support/fixtures.h"
#include "support/qt/private_bus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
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
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// Catches what would go to the browser or the file manager's folder view.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    UrlCatcher() {
        QDesktopServices::setUrlHandler("file", this, "open");
        QDesktopServices::setUrlHandler("https", this, "open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("https");
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST(SystemDesktop, RevealAsksTheFileManagerToSelectTheFile) {
    PrivateBus bus;
    if (!bus.ready())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection service = bus.connect("file-manager");
    FakeFileManager manager;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    UrlCatcher catcher;

    SystemDesktop desktop(bus.connect("app"));
    desktop.reveal("/tmp/Holiday Joined #2.mp4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{"file:///tmp/Holiday Joined %232.mp4"});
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
        SystemDesktop desktop(bus.connect("lonely"));
        desktop.reveal("/tmp/clips/Beach.mov");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.opened.isEmpty(); }));
        EXPECT_EQ(catcher.opened.front(), QUrl::fromLocalFile("/tmp/clips"));
    }
    QDBusConnection::disconnectFromBus("lonely");

    // No bus at all: straight to the folder.
    catcher.opened.clear();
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
        EXPECT_GT(colour.red(), colour.blue() + 60) << side;
    }
}

namespace {

// Answers the next modal file dialog: checks it, then accepts it with a file name or
// rejects it.
void answerPanel(std::function<void(QFileDialog&)> answer) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel)
            return;
        timer->stop();
        timer->deleteLater();
        answer(*panel);
    });
    timer->start(20);
}

} // namespace

TEST(SystemDesktop, SavePanelProposesTheNameAndTheMovieTypes) {
    const std::filesystem::path folder = scratchDirectory("save_panel");
    SystemDesktop desktop;
    QStringList filters;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool canCreateFolders = false;
    QString proposed;
    answerPanel([&](QFileDialog& panel) {
        filters = panel.mimeTypeFilters();
        mode = panel.acceptMode();
        canCreateFolders = !panel.testOption(QFileDialog::ReadOnly);
        auto* name = panel.findChild<QLineEdit*>("fileNameEdit");
        proposed = name ? name->text() : QString();
        panel.setDirectory(QString::fromStdString(folder.string()));
        panel.selectFile("Holiday Joined.mov");
        QMetaObject::invokeMethod(&panel, "accept");
    });
    const auto chosen = desktop.chooseSave("Holiday Joined.mov", {"video/quicktime", "video/mp4"});
    EXPECT_EQ(filters, (QStringList{"video/quicktime", "video/mp4"}));
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_TRUE(canCreateFolders);
    EXPECT_EQ(proposed, "Holiday Joined.mov");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder / "Holiday Joined.mov");

    answerPanel([](QFileDialog& panel) { panel.reject(); });
    EXPECT_EQ(desktop.chooseSave("Clip Trimmed.mp4", {"video/mp4"}), std::nullopt);
}

TEST(SystemDesktop, OpenPanelReturnsSeveralFilesOrNone) {
    const std::filesystem::path folder = scratchDirectory("open_panel");
    for (const char* name : {"a.mp4", "b.mp4"})
        std::ofstream(folder / name) << "x";
    SystemDesktop desktop;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList filters;
    answerPanel([&](QFileDialog& panel) {
        fileMode = panel.fileMode();
        filters = panel.mimeTypeFilters();
        panel.setDirectory(QString::fromStdString(folder.string()));
        const QString a = QString::fromStdString((folder / "a.mp4").string());
        const QString b = QString::fromStdString((folder / "b.mp4").string());
        panel.findChild<QLineEdit*>("fileNameEdit")->setText("\"" + a + "\" \"" + b + "\"");
        QMetaObject::invokeMethod(&panel, "accept");
    });
    const auto chosen = desktop.chooseOpen({"video/mp4", "video/quicktime"});
    EXPECT_EQ(fileMode, QFileDialog::ExistingFiles);
    EXPECT_EQ(filters, (QStringList{"video/mp4", "video/quicktime"}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (std::vector<std::filesystem::path>{folder / "a.mp4", folder / "b.mp4"}));

    answerPanel([](QFileDialog& panel) { panel.reject(); });
    EXPECT_EQ(desktop.chooseOpen({"video/mp4"}), std::nullopt);
}

#include "system_desktop_test.moc"
