#include "platform/player/player_core.h"

#include "platform/player/media_player.h"

#include <QMetaObject>

void PlayerCore::setOwner(MediaPlayer* owner) {
    std::lock_guard lock(m_mutex);
    m_owner = owner;
}

void PlayerCore::rendererAttached() {
    std::lock_guard lock(m_mutex);
    if (MediaPlayer* player = m_owner)
        QMetaObject::invokeMethod(
            player, [player] { player->onRendererAttached(); }, Qt::QueuedConnection);
}

void PlayerCore::rendererDetached() {
    std::lock_guard lock(m_mutex);
    if (MediaPlayer* player = m_owner)
        QMetaObject::invokeMethod(
            player, [player] { player->onRendererDetached(); }, Qt::QueuedConnection);
}
