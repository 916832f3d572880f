// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// Saves and restores a window's geometry under a named settings group, and separately computes a
// centred frame for a window. Restoring checks the saved rectangle against the current screens
// before touching the window; centring does its arithmetic in a function that needs no window.
const QString frameKey = QStringLiteral("frame");

} // namespace

WindowFrame::WindowFrame(QSettings& settings, QString name)
    : m_settings(settings), m_name(std::move(name)) {}

bool WindowFrame::restore(QWindow& window) const {
    // The group is closed before any return, since a group left open would prefix every later key
    // used on the caller's QSettings.
    m_settings.beginGroup(m_name);
    const QRect saved = m_settings.value(frameKey).toRect();
    m_settings.endGroup();
    if (!saved.isValid())
        return false;
    // A frame saved on a monitor that is gone would open the window out of sight.
    bool onScreen = false;
    // Any overlap is enough, so a window partly off a screen still comes back where it was.
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(saved);
    if (!onScreen)
        return false;
    QRect frame = saved;
    // Growing to the minimum keeps the top left corner and extends right and down.
    frame.setSize(frame.size().expandedTo(window.minimumSize()));
    window.setGeometry(frame);
    return true;
}

void WindowFrame::save(const QWindow& window) {
    m_settings.beginGroup(m_name);
    m_settings.setValue(frameKey, window.geometry());
    m_settings.endGroup();
}

QRect centredFrame(QSize size, QSize minimum, QMargins margins, const QRect& area) {
    // Margins are taken off the area first, so the decoration fits too. With 10 at the sides and
    // bottom and 30 on top, a 1200x600 window in a 1000x800 area becomes 980x600. The minimum is
    // applied last and so wins over the area.
    const QSize fitted = size.boundedTo(area.size().shrunkBy(margins)).expandedTo(minimum);
    QRect outer(QPoint(), fitted.grownBy(margins));
    outer.moveCenter(area.center());
    // An outer width of 1200 centred in an area 1000 wide from 0 would start at -100; this moves
    // it back to 0.
    outer.moveTopLeft(
        QPoint(std::max(outer.left(), area.left()), std::max(outer.top(), area.top())));
    // QWindow sizes and positions leave out the decoration, so the result does too.
    return outer.marginsRemoved(margins);
}

void centreWindow(QWindow& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The decoration is known only once a window has been shown.
    const QRect frame = centredFrame(window.size(), window.minimumSize(), window.frameMargins(),
                                     screen->availableGeometry());
    window.resize(frame.size());
    window.setPosition(frame.topLeft());
}
