#pragma once

#include "tool/timeline_preview.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The selected clip's sound as a peak envelope: for each pixel column the lowest and
// highest sample of the time it covers, drawn about the middle, in one scene-graph node.
// A column not read yet, or a clip without sound, shows nothing. Decoration.
class WaveformItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TimelinePreview* preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY colorChanged)

public:
    explicit WaveformItem(QQuickItem* parent = nullptr);

    TimelinePreview* preview() const { return m_preview; }
    void setPreview(TimelinePreview* preview);

signals:
    void previewChanged();
    void colorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QPointer<TimelinePreview> m_preview;
    QColor m_color = Qt::gray;
};
