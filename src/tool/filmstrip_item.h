#pragma once

#include "tool/timeline_preview.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QSGSimpleTextureNode;

// The selected clip's filmstrip: each slot's thumbnail as it arrives, filling its slot
// (cropped to it), a slot whose picture is not made yet left empty. Tells the preview its
// size, so that the slots fit. Decoration: no pointer input, nothing for accessibility.
class FilmstripItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TimelinePreview* preview READ preview WRITE setPreview NOTIFY previewChanged)

public:
    explicit FilmstripItem(QQuickItem* parent = nullptr);

    TimelinePreview* preview() const { return m_preview; }
    void setPreview(TimelinePreview* preview);

signals:
    void previewChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void tellSize();

    QPointer<TimelinePreview> m_preview;
    // Per slot, the node drawing its picture and which picture its texture holds; touched
    // only while the scene graph syncs (the main thread waits then).
    struct SlotNode {
        QSGSimpleTextureNode* node = nullptr;
        qint64 picture = 0;
    };
    std::vector<SlotNode> m_slotNodes;
};
