// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/player/media_player.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>

// Shows one player's picture, scaled to fit the item without distortion (letterboxed), and
// nothing else: no controls of its own. It draws through mpv's OpenGL renderer into the
// scene graph, or through mpv's software renderer when the scene graph does not use
// OpenGL. Without a player, or while the player has no item, it shows nothing.
class PlayerSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaPlayer* player READ player WRITE setPlayer NOTIFY playerChanged)

public:
    explicit PlayerSurface(QQuickItem* parent = nullptr);
    ~PlayerSurface() override;

    MediaPlayer* player() const { return m_player; }
    void setPlayer(MediaPlayer* player);

    // What mpv's renderer was made with: its API ("opengl" or "sw") and the window system
    // display it was handed ("x11", "wayland" or "none"). None until one has been made.
    struct RenderParameters {
        std::string api;
        std::string display;
    };
    std::optional<RenderParameters> renderParameters() const;

    // Lets mpv's "new frame" signal, which arrives on any thread, ask this item to redraw
    // while it lives.
    struct Wake;

signals:
    void playerChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    // mpv has a new picture: on the GUI thread, before the frame that draws it.
    void pictureReady();

    QPointer<MediaPlayer> m_player;
    std::shared_ptr<Wake> m_wake;
};
