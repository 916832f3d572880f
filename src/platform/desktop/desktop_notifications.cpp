// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

// Sends notifications as asynchronous D-Bus calls and routes the service's signals back to callers
// by tag. The service picks an id for each notification, so m_shown maps that id to the caller's
// tag once the reply arrives; onActionInvoked looks the tag up there and onClosed drops it. An id
// missing from the map is ignored.
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The service's own default time on screen.
constexpr int serverTimeout = -1;

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString appName, QString icon,
                                           QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_appName(std::move(appName)),
      m_icon(std::move(icon)) {
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

void DesktopNotifications::notify(int tag, const QString& summary, const QString& body,
                                  const std::vector<Action>& actions) {
    QStringList flatActions;
    // The call takes one flat list of alternating keys and titles: {"default", "Open"}, {"folder",
    // "Show"} becomes default, Open, folder, Show.
    for (const auto& [key, title] : actions)
        flatActions << key << title;
    // The desktop entry ties the notification to the application in the desktop's lists.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), m_icon}};
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The order and exact types form the method's D-Bus signature, hence uint(0) rather than a
    // plain 0. That zero is the id to replace; zero asks for a new notification.
    call << m_appName << uint(0) << m_icon << summary << body << flatActions << hints
         << serverTimeout;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, tag](QDBusPendingCallWatcher* answered) {
                // An error reply is not valid, so nothing is recorded and the failure goes no
                // further.
                const QDBusPendingReply<uint> reply = *answered;
                if (reply.isValid())
                    m_shown[reply.value()] = tag;
                answered->deleteLater();
            });
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
    const auto found = m_shown.find(id);
    if (found != m_shown.end())
        emit actionInvoked(found->second, action);
}

void DesktopNotifications::onClosed(uint id, uint) {
    m_shown.erase(id);
}
