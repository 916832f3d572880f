// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/system_desktop.h"

#include "platform/desktop/file_filters.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <QWindow>

namespace {

std::filesystem::path toPath(const QString& localFile) {
    return std::filesystem::path(localFile.toStdU16String());
}

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// The panels are widgets and the app's windows are not, so a panel has no parent widget:
// it is made transient for the window in front, which is active again once the panel has
// closed, so that the keyboard goes on where it was.
class PanelOwner {
public:
    explicit PanelOwner(QWidget& panel) : m_window(QGuiApplication::focusWindow()) {
        if (!m_window)
            return;
        panel.winId();
        if (QWindow* own = panel.windowHandle())
            own->setTransientParent(m_window);
    }
    ~PanelOwner() {
        if (m_window)
            m_window->requestActivate();
    }
    PanelOwner(const PanelOwner&) = delete;
    PanelOwner& operator=(const PanelOwner&) = delete;

private:
    QPointer<QWindow> m_window;
};

// A file manager that has not answered by then is taken to be missing.
constexpr int fileManagerTimeoutMs = 3000;

} // namespace

SystemDesktop::SystemDesktop(QDBusConnection bus) : m_bus(std::move(bus)) {}

std::optional<std::vector<std::filesystem::path>>
SystemDesktop::chooseOpen(const std::vector<std::string>& extensions) {
    QFileDialog panel(QApplication::activeWindow());
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter(
        nameFilter(QCoreApplication::translate("SystemDesktop", "Videos"), extensions));
    const PanelOwner owner(panel);
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::filesystem::path> files;
    for (const QString& file : panel.selectedFiles())
        files.push_back(toPath(file));
    noteOpened(files);
    return files;
}

std::optional<std::filesystem::path>
SystemDesktop::chooseSave(const QString& proposedName, const std::vector<std::string>& extensions) {
    QFileDialog panel(QApplication::activeWindow());
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFiltersPerExtension(extensions);
    panel.setNameFilters(filters);
    if (!filters.isEmpty())
        panel.selectNameFilter(filters.at(filterIndexFor(proposedName, extensions)));
    // No default suffix: a name typed without an extension stays as typed (and becomes an
    // MPEG-4 movie).
    if (const QString start = m_saveFolder.start(); !start.isEmpty())
        panel.setDirectory(start);
    panel.selectFile(proposedName);
    const PanelOwner owner(panel);
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = panel.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    m_saveFolder.saved(toPath(chosen.front()));
    return toPath(chosen.front());
}

void SystemDesktop::noteOpened(const std::vector<std::filesystem::path>& files) {
    if (files.empty())
        return;
    m_saveFolder.setOpenedClip(files.front());
    for (const std::filesystem::path& file : files)
        addRecent(file);
}

void SystemDesktop::setRecentFiles(std::optional<RecentFiles> recent) {
    m_recent = recent ? std::make_unique<RecentFilesWriter>(std::move(*recent)) : nullptr;
}

void SystemDesktop::addRecent(const std::filesystem::path& file) {
    if (!m_recent || !m_added.insert(file).second)
        return;
    m_recent->add(file);
}

void SystemDesktop::reveal(const std::filesystem::path& file) {
#ifdef Q_OS_MACOS
    // The Finder selects the file itself.
    if (QProcess::startDetached("open", {"-R", toQString(file)}))
        return;
#endif
    // Without a file manager on the bus the folder itself is the next best thing.
    const QUrl folder = QUrl::fromLocalFile(toQString(file.parent_path()));
    if (!m_bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(toQString(file)).toString()} << QString();
    // Asynchronous, so that a slow or missing service never holds the window.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, fileManagerTimeoutMs), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, folder] {
        if (watcher->isError())
            QDesktopServices::openUrl(folder);
        watcher->deleteLater();
    });
}

void SystemDesktop::openUrl(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}

void SystemDesktop::beep() {
    QApplication::beep();
}

QIcon SystemDesktop::applicationIcon() const {
    QIcon icon(applicationIconResource);
    return icon.availableSizes().isEmpty() && icon.pixmap(16).isNull() ? QIcon() : icon;
}
