// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class DesktopNotifications;
class Workbench;

// Tells the user an export has ended when they are looking elsewhere: an export that ran
// for a while and ended while the application was not active sends a desktop notification
// ("Video saved" with the file's name and a way to show it in its folder, or the failure's
// sentence) and asks for attention. A cancelled export, a short one, or one that ends
// in front of the user, says nothing: the sheet does.
class ExportNotice : public QObject {
    Q_OBJECT

public:
    using Check = std::function<bool()>;
    using Alert = std::function<void()>;

    static constexpr std::chrono::milliseconds longEnough{5000};

    // isActive tells whether the application is the one the user works in; alert marks
    // its window as wanting attention.
    ExportNotice(Workbench& workbench, DesktopNotifications& notifications, Check isActive,
                 Alert alert, std::chrono::milliseconds threshold = longEnough,
                 QObject* parent = nullptr);

    // Told the name of every video an export saved, in sight or not.
    void onSaved(std::function<void(const QString& name)> saved) { m_saved = std::move(saved); }

private:
    void busyChanged();
    void ended(qint64 elapsedMs);
    void actionInvoked(int tag, const QString& action);

    Workbench& m_workbench;
    DesktopNotifications& m_notifications;
    Check m_isActive;
    Alert m_alert;
    std::chrono::milliseconds m_threshold;
    QElapsedTimer m_started;
    bool m_exporting = false;
    // The last notification sent, and the saved video's sheet with its way to the file.
    int m_tag = 0;
    QString m_savedSheet;
    std::function<void()> m_reveal;
    std::function<void(const QString&)> m_saved;
};
