#pragma once

#include "tool/timeline_preview.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The thumbnail already made nearest a time, filling the item (cropped to its shape);
// it follows as nearer pictures arrive. Nothing while none is made. Decoration.
class ThumbnailPictureItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TimelinePreview* preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(double seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)
    // The keyframe whose picture is shown, in seconds; NaN when none.
    Q_PROPERTY(double shownSeconds READ shownSeconds NOTIFY shownChanged)

public:
    explicit ThumbnailPictureItem(QQuickItem* parent = nullptr);

    TimelinePreview* preview() const { return m_preview; }
    void setPreview(TimelinePreview* preview);
    double seconds() const { return m_seconds; }
    void setSeconds(double seconds);
    double shownSeconds() const;

signals:
    void previewChanged();
    void secondsChanged();
    void shownChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void pictureChanged();

    QPointer<TimelinePreview> m_preview;
    double m_seconds = 0;
};
