#include "platform/desktop/system_desktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QStringList>
#include <QUrl>

namespace {

QStringList toQStringList(const std::vector<std::string>& types) {
    QStringList list;
    for (const std::string& type : types)
        list << QString::fromStdString(type);
    return list;
}

std::filesystem::path toPath(const QString& localFile) {
    return std::filesystem::path(localFile.toStdU16String());
}

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// The file manager answers at once or not at all; a missing service must not hold the
// window for long.
constexpr int fileManagerTimeoutMs = 3000;

} // namespace

std::optional<std::vector<std::filesystem::path>>
SystemDesktop::chooseOpen(const std::vector<std::string>& types) {
    QFileDialog panel(QApplication::activeWindow());
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setMimeTypeFilters(toQStringList(types));
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::filesystem::path> files;
    for (const QString& file : panel.selectedFiles())
        files.push_back(toPath(file));
    return files;
}

std::optional<std::filesystem::path>
SystemDesktop::chooseSave(const QString& proposedName, const std::vector<std::string>& types) {
    QFileDialog panel(QApplication::activeWindow());
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setMimeTypeFilters(toQStringList(types));
    panel.selectFile(proposedName);
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = panel.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return toPath(chosen.front());
}

bool showInFileManager(const std::filesystem::path& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(toQString(file)).toString()} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, fileManagerTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SystemDesktop::reveal(const std::filesystem::path& file) {
    if (showInFileManager(file))
        return;
    // Without a file manager service the folder itself is the next best thing.
    QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(file.parent_path())));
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
