// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/player/player_surface.h"

#include "platform/player/media_player.h"
#include "platform/player/mpv_handle.h"
#include "platform/player/mpv_library.h"
#include "platform/player/mpv_names.h"
#include "platform/player/native_display.h"
#include "platform/player/player_core.h"

#include <QImage>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTransformNode>
#include <QSysInfo>

#include <cstring>
#include <mpv/render.h>
#include <mpv/render_gl.h>
#include <mutex>

struct PlayerSurface::Wake {
    std::mutex mutex;
    PlayerSurface* item = nullptr;
    // Written on the render thread when a renderer is made.
    std::optional<RenderParameters> made;

    static void newFrame(void* wake) {
        auto* self = static_cast<Wake*>(wake);
        std::lock_guard lock(self->mutex);
        if (self->item)
            QMetaObject::invokeMethod(self->item, &PlayerSurface::pictureReady,
                                      Qt::QueuedConnection);
    }
};

namespace {

Q_LOGGING_CATEGORY(surfaceLog, "plontrim.player")

int displayParameter(NativeDisplay::Kind kind) {
    switch (kind) {
    case NativeDisplay::Kind::x11:
        return MPV_RENDER_PARAM_X11_DISPLAY;
    case NativeDisplay::Kind::wayland:
        return MPV_RENDER_PARAM_WL_DISPLAY;
    case NativeDisplay::Kind::none:
        break;
    }
    return MPV_RENDER_PARAM_INVALID;
}

void* glProcAddress(void*, const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

// The mpv renderer of one surface, on the render thread. It keeps the player's core alive
// until its render context, which must go first, has been freed. A transform node (always
// identity): the software renderer places the picture, which joins later, by its nearest
// transform ancestor, and would draw it at the window's origin under a plain node.
class VideoNode : public QObject, public QSGTransformNode {
public:
    VideoNode(QQuickWindow* window, std::shared_ptr<PlayerCore> core,
              std::shared_ptr<PlayerSurface::Wake> wake)
        : m_window(window), m_core(std::move(core)), m_wake(std::move(wake)),
          m_opengl(window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
        mpv_opengl_init_params gl{&glProcAddress, nullptr};
        // Hardware decoders hand their pictures to OpenGL through the window system's
        // display; the software renderer has no use for it.
        const NativeDisplay display = m_opengl ? nativeDisplay() : NativeDisplay{};
        const char* api = m_opengl ? MPV_RENDER_API_TYPE_OPENGL : MPV_RENDER_API_TYPE_SW;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(api)},
            {m_opengl ? MPV_RENDER_PARAM_OPENGL_INIT_PARAMS : MPV_RENDER_PARAM_INVALID, &gl},
            {static_cast<mpv_render_param_type>(displayParameter(display.kind)), display.handle},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context* context = nullptr;
        if (mpvLibrary().renderContextCreate(&context, m_core->handle(), params) < 0)
            return;
        m_context.reset(context);
        qCDebug(surfaceLog, "renderer: %s, display: %s", api, nativeDisplayName(display.kind));
        {
            std::lock_guard lock(m_wake->mutex);
            m_wake->made = PlayerSurface::RenderParameters{api, nativeDisplayName(display.kind)};
        }
        mpvLibrary().renderContextSetUpdateCallback(context, &PlayerSurface::Wake::newFrame,
                                                    m_wake.get());
        if (m_opengl)
            connect(window, &QQuickWindow::beforeRendering, this, &VideoNode::renderOpenGL,
                    Qt::DirectConnection);
        m_core->rendererAttached();
    }

    ~VideoNode() override {
        // The picture and its buffers first, then mpv's renderer, then (with the last
        // reference) the core.
        m_texture.reset();
        m_framebuffer.reset();
        if (m_context) {
            m_context.reset();
            m_core->rendererDetached();
        }
    }

    bool valid() const { return static_cast<bool>(m_context); }
    const std::shared_ptr<PlayerCore>& core() const { return m_core; }

    // During the scene graph's sync, with the GUI thread blocked.
    void sync(const QRectF& rect, QSize pixels, bool show) {
        if (mpvLibrary().renderContextUpdate(m_context.get()) & MPV_RENDER_UPDATE_FRAME)
            m_pending = true;
        pixels = pixels.expandedTo(QSize(1, 1));
        if (pixels != m_pixels) {
            m_pixels = pixels;
            m_pending = true;
            if (m_opengl) {
                m_texture.reset();
                m_framebuffer = std::make_unique<QOpenGLFramebufferObject>(pixels);
                m_texture.reset(QNativeInterface::QSGOpenGLTexture::fromNative(
                    m_framebuffer->texture(), m_window, pixels));
            }
        }
        // The picture the node shows now is freed only once the node shows the next one:
        // a new texture at the old one's address would look unchanged to the scene graph.
        std::unique_ptr<QSGTexture> shownBefore;
        if (!m_opengl && m_pending) {
            shownBefore = std::move(m_texture);
            renderSoftware();
            m_pending = false;
        }
        showPicture(show && m_texture, rect);
    }

private:
    void showPicture(bool show, const QRectF& rect) {
        if (!show) {
            if (m_picture) {
                removeChildNode(m_picture);
                delete m_picture;
                m_picture = nullptr;
            }
            return;
        }
        const bool added = m_picture != nullptr;
        if (!added) {
            m_picture = m_window->createImageNode();
            m_picture->setFiltering(QSGTexture::Linear);
        }
        m_picture->setTexture(m_texture.get());
        m_picture->setSourceRect(QRectF(QPointF(0, 0), m_texture->textureSize()));
        m_picture->setRect(rect);
        // Only a complete node joins the tree: the software renderer reads it at once.
        if (!added)
            appendChildNode(m_picture);
    }

    // Before the scene is drawn: mpv draws the current frame into the picture's buffer.
    void renderOpenGL() {
        if (!m_pending || !m_framebuffer)
            return;
        m_pending = false;
        m_window->beginExternalCommands();
        // mpv draws as if into a fresh context; the scene graph may have left blending (a
        // translucent item, a gradient) or clipping on, which would darken or cut the picture.
        if (QOpenGLContext* gl = QOpenGLContext::currentContext()) {
            QOpenGLFunctions* functions = gl->functions();
            functions->glDisable(GL_BLEND);
            functions->glDisable(GL_SCISSOR_TEST);
            functions->glDisable(GL_STENCIL_TEST);
            functions->glDisable(GL_DEPTH_TEST);
        }
        mpv_opengl_fbo target{static_cast<int>(m_framebuffer->handle()), m_pixels.width(),
                              m_pixels.height(), 0};
        int flipY = 0;
        int block = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpvLibrary().renderContextRender(m_context.get(), params);
        m_window->endExternalCommands();
    }

    void renderSoftware() {
        // The texture of a software scene graph shares its picture's pixels, and the one
        // shown stays until the next replaces it: mpv draws into the other of two pictures,
        // which nothing shares any more, so no frame copies the last one first.
        QImage& image = m_images[m_nextImage];
        m_nextImage = 1 - m_nextImage;
        if (image.size() != m_pixels)
            image = QImage(m_pixels, QImage::Format_RGB32);
        int size[2] = {m_pixels.width(), m_pixels.height()};
        size_t stride = static_cast<size_t>(image.bytesPerLine());
        // RGB32 is one native-endian 0xffRRGGBB word per pixel.
        char format[5];
        std::strcpy(format, QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                ? mpv::softwareFormat::bgr0
                                : mpv::softwareFormat::zeroRgb);
        int block = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, format},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpvLibrary().renderContextRender(m_context.get(), params);
        m_texture.reset(m_window->createTextureFromImage(image));
    }

    QQuickWindow* m_window;
    std::shared_ptr<PlayerCore> m_core;
    std::shared_ptr<PlayerSurface::Wake> m_wake;
    bool m_opengl;
    MpvRenderContext m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
    std::unique_ptr<QSGTexture> m_texture;
    QImage m_images[2];
    int m_nextImage = 0;
    QSize m_pixels;
    bool m_pending = true;
    QSGImageNode* m_picture = nullptr;
};

} // namespace

PlayerSurface::PlayerSurface(QQuickItem* parent)
    : QQuickItem(parent), m_wake(std::make_shared<Wake>()) {
    m_wake->item = this;
    setFlag(ItemHasContents, true);
}

PlayerSurface::~PlayerSurface() {
    std::lock_guard lock(m_wake->mutex);
    m_wake->item = nullptr;
}

void PlayerSurface::pictureReady() {
    // The time goes with the picture, so both change in the one frame that follows.
    if (m_player)
        m_player->pictureReady();
    update();
}

std::optional<PlayerSurface::RenderParameters> PlayerSurface::renderParameters() const {
    std::lock_guard lock(m_wake->mutex);
    return m_wake->made;
}

void PlayerSurface::setPlayer(MediaPlayer* player) {
    if (player == m_player)
        return;
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (player) {
        connect(player, &MediaPlayer::itemChanged, this, &QQuickItem::update);
        // A player that goes away takes its picture (and its renderer) with it.
        connect(player, &QObject::destroyed, this, &QQuickItem::update);
    }
    update();
    emit playerChanged();
}

QSGNode* PlayerSurface::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<VideoNode*>(old);
    std::shared_ptr<PlayerCore> core = m_player ? m_player->core() : nullptr;
    if (node && node->core() != core) {
        delete node;
        node = nullptr;
    }
    if (!core)
        return nullptr;
    if (!node) {
        node = new VideoNode(window(), core, m_wake);
        if (!node->valid()) {
            delete node;
            return nullptr;
        }
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    node->sync(boundingRect(), pixels,
               m_player->currentItem().has_value() && !m_player->unreadable());
    return node;
}
