#pragma once

#include "platform/player/mpv_handle.h"

#include <mutex>

class MediaPlayer;

// What the player shares with the surfaces that draw it: the mpv core, kept alive until
// the last render context on it has been freed, and a way to tell the player that a
// renderer came or went, from whichever thread, for as long as the player lives.
class PlayerCore {
public:
    explicit PlayerCore(MpvHandle handle) : m_handle(std::move(handle)) {}

    mpv_handle* handle() const { return m_handle.get(); }
    void setOwner(MediaPlayer* owner);
    // Both post to the player's thread; nothing happens once the player is gone.
    void rendererAttached();
    void rendererDetached();

private:
    MpvHandle m_handle;
    std::mutex m_mutex;
    MediaPlayer* m_owner = nullptr;
};
