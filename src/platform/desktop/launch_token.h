// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <vector>

class QWindow;

// The desktop's proof that the user asked for this launch: the X11 startup id
// (DESKTOP_STARTUP_ID), whose startup sequence the window manager shows as a busy cursor
// until it is completed, and the Wayland activation token (XDG_ACTIVATION_TOKEN), without
// which a compositor may refuse to bring a window forward. A launch that hands its files to
// the running instance passes both on, so that the running instance can use them.
struct LaunchToken {
    QString startupId;
    QString activationToken;

    bool empty() const { return startupId.isEmpty() && activationToken.isEmpty(); }

    // Read from the environment. Call before the QApplication is made: Qt unsets
    // DESKTOP_STARTUP_ID there.
    static LaunchToken fromEnvironment();
    // Read from, and written as, the platform data of org.freedesktop.Application's calls.
    static LaunchToken fromPlatformData(const QVariantMap& data);
    QVariantMap platformData() const;

    bool operator==(const LaunchToken&) const = default;
};

// Brings the window forward with the token: on X11 the startup sequence is completed; on
// Wayland the token is handed to Qt's activation request. Then window.requestActivate().
void activateWithToken(QWindow& window, const LaunchToken& token);

// Completes the X11 startup sequence without bringing anything forward: the request is
// answered by a window already in front.
void completeStartup(const LaunchToken& token);

// The X11 startup message "remove: ID=…" cut into the 20-byte pieces of the client
// messages that carry it, the last piece padded with zero bytes.
std::vector<QByteArray> startupRemoveMessage(const QString& startupId);
