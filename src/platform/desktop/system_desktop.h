#pragma once

#include "platform/desktop/desktop.h"

#include <QDBusConnection>

// The desktop of the running system: Qt's file dialogs, the freedesktop file manager over
// D-Bus, the default browser and the application's own icon.
class SystemDesktop : public Desktop {
public:
    // bus: where the file manager is looked for.
    explicit SystemDesktop(QDBusConnection bus = QDBusConnection::sessionBus());

    std::optional<std::vector<std::filesystem::path>>
    chooseOpen(const std::vector<std::string>& extensions) override;
    std::optional<std::filesystem::path>
    chooseSave(const QString& proposedName, const std::vector<std::string>& extensions) override;
    void reveal(const std::filesystem::path& file) override;
    void openUrl(const QString& address) override;
    void beep() override;
    QIcon applicationIcon() const override;

private:
    QDBusConnection m_bus;
};

// Where the application icon lives in the resource system.
inline constexpr const char* applicationIconResource = ":/plontrim/workbench/plon_logo.svg";
