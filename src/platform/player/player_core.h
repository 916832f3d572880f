// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/player/mpv_handle.h"

#include <functional>
#include <mutex>

class QObject;

// What the player shares with the surfaces that draw it: the mpv core, kept alive until
// the last render context on it has been freed, and a way to tell the player that a
// renderer came or went, from whichever thread, for as long as the player lives.
class PlayerCore {
public:
    // Hears that a renderer came (true) or went (false), on its context object's thread.
    using RendererListener = std::function<void(bool attached)>;

    explicit PlayerCore(MpvHandle handle) : m_handle(std::move(handle)) {}

    mpv_handle* handle() const { return m_handle.get(); }
    // The listener, called through context's event queue; a null context stops the calls.
    // The context must clear it before it goes.
    void setRendererListener(QObject* context, RendererListener listener);
    // Both post to the listener's thread; nothing happens once it is cleared.
    void rendererAttached();
    void rendererDetached();

private:
    void post(bool attached);

    MpvHandle m_handle;
    std::mutex m_mutex;
    QObject* m_context = nullptr;
    RendererListener m_listener;
};
