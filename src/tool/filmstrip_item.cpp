#include "tool/filmstrip_item.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>

FilmstripItem::FilmstripItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    connect(this, &QQuickItem::widthChanged, this, &FilmstripItem::tellSize);
    connect(this, &QQuickItem::heightChanged, this, &FilmstripItem::tellSize);
}

void FilmstripItem::setPreview(TimelinePreview* preview) {
    if (m_preview == preview)
        return;
    if (m_preview)
        disconnect(m_preview, nullptr, this, nullptr);
    m_preview = preview;
    if (m_preview)
        connect(m_preview, &TimelinePreview::stripChanged, this, &QQuickItem::update);
    tellSize();
    update();
    emit previewChanged();
}

void FilmstripItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        tellSize();
}

void FilmstripItem::tellSize() {
    if (m_preview && window())
        m_preview->setStripSize(width(), height(), window()->effectiveDevicePixelRatio());
}

QSGNode* FilmstripItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // Rebuilt whole on every change: a strip is a few dozen small textures.
    delete old;
    if (!m_preview || m_preview->slotCount() == 0 || width() <= 0)
        return nullptr;
    auto* strip = new QSGNode;
    const int slotTotal = m_preview->slotCount();
    const double slotWidth = width() / slotTotal;
    for (int slot = 0; slot < slotTotal; ++slot) {
        const QImage image = m_preview->slotImage(slot);
        if (image.isNull())
            continue;
        auto* node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
        node->setTexture(window()->createTextureFromImage(image));
        node->setFiltering(QSGTexture::Linear);
        node->setRect(QRectF(slot * slotWidth, 0, slotWidth, height()));
        // The middle of the picture, at the slot's shape.
        const double wanted = image.height() * slotWidth / height();
        const double cropped = std::min<double>(image.width(), wanted);
        node->setSourceRect(QRectF((image.width() - cropped) / 2, 0, cropped, image.height()));
        strip->appendChildNode(node);
    }
    return strip;
}
