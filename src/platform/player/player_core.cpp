// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/player/player_core.h"

#include <QMetaObject>
#include <QObject>

void PlayerCore::setRendererListener(QObject* context, RendererListener listener) {
    std::lock_guard lock(m_mutex);
    m_context = context;
    m_listener = context ? std::move(listener) : RendererListener();
}

void PlayerCore::rendererAttached() {
    post(true);
}

void PlayerCore::rendererDetached() {
    post(false);
}

void PlayerCore::post(bool attached) {
    std::lock_guard lock(m_mutex);
    if (!m_context)
        return;
    // A call still queued when the context goes is dropped with it.
    QMetaObject::invokeMethod(
        m_context, [listener = m_listener, attached] { listener(attached); }, Qt::QueuedConnection);
}
