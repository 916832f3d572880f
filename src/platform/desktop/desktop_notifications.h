// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

// Desktop notifications over org.freedesktop.Notifications: a summary, a body and buttons,
// each button answered by a signal. Nothing waits for the notification service; without
// one, nothing is shown and nothing fails.
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    // A button: the key its press is reported with, and its title.
    using Action = std::pair<QString, QString>;
    // The press on the notification itself, where the desktop offers one.
    static inline const QString defaultAction = QStringLiteral("default");

    // appName and icon name the application (its icon is looked up in the icon theme).
    DesktopNotifications(QDBusConnection bus, QString appName, QString icon,
                         QObject* parent = nullptr);

    // Shows a notification. tag comes back with its actions, so that callers tell theirs
    // apart.
    void notify(int tag, const QString& summary, const QString& body,
                const std::vector<Action>& actions);

signals:
    // A button (or the notification itself) of the notification tagged tag was pressed.
    void actionInvoked(int tag, const QString& action);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QString m_appName;
    QString m_icon;
    // The service's ids of the notifications on screen, with their tags.
    std::map<uint, int> m_shown;
};
