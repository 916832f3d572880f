// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/launch_token.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

namespace {

const QString startupIdKey = QStringLiteral("desktop-startup-id");
const QString activationTokenKey = QStringLiteral("activation-token");
constexpr qsizetype pieceSize = 20;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Sends the message to the root window as the startup-notification protocol asks: the
// first piece as _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO, from a window of
// our own (the protocol names a source window; an unmapped one serves).
void sendStartupMessage(const QString& startupId) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const xcb_window_t source = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, source, screen->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    bool first = true;
    for (const QByteArray& piece : startupRemoveMessage(startupId)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = source;
        event.type = first ? begin : more;
        std::memcpy(event.data.data8, piece.constData(), pieceSize);
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
        first = false;
    }
    xcb_destroy_window(connection, source);
    xcb_flush(connection);
}

} // namespace

LaunchToken LaunchToken::fromEnvironment() {
    return {qEnvironmentVariable("DESKTOP_STARTUP_ID"),
            qEnvironmentVariable("XDG_ACTIVATION_TOKEN")};
}

LaunchToken LaunchToken::fromPlatformData(const QVariantMap& data) {
    return {data.value(startupIdKey).toString(), data.value(activationTokenKey).toString()};
}

QVariantMap LaunchToken::platformData() const {
    QVariantMap data;
    if (!startupId.isEmpty())
        data.insert(startupIdKey, startupId);
    if (!activationToken.isEmpty())
        data.insert(activationTokenKey, activationToken);
    return data;
}

std::vector<QByteArray> startupRemoveMessage(const QString& startupId) {
    // The value is quoted as the protocol asks, so that spaces and quotes in it survive.
    QByteArray value = startupId.toUtf8();
    value.replace('\\', "\\\\").replace('"', "\\\"");
    QByteArray message = "remove: ID=\"" + value + "\"";
    // The terminating zero byte is part of the message.
    message.append('\0');
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < message.size(); at += pieceSize) {
        QByteArray piece = message.mid(at, pieceSize);
        piece.append(QByteArray(pieceSize - piece.size(), '\0'));
        pieces.push_back(piece);
    }
    return pieces;
}

void completeStartup(const LaunchToken& token) {
    if (!token.startupId.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb"))
        sendStartupMessage(token.startupId);
}

void activateWithToken(QWindow& window, const LaunchToken& token) {
    completeStartup(token);
    // Qt's Wayland shell integration takes the token from the environment when it asks the
    // compositor for activation, and clears it once used.
    if (!token.activationToken.isEmpty() &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token.activationToken.toUtf8());
    window.requestActivate();
}
