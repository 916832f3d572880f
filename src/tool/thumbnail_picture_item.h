// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tool/timeline_preview_item.h"

#include <QtQml/qqmlregistration.h>

// The thumbnail already made nearest a time, filling the item (cropped to its shape);
// it follows as nearer pictures arrive. Nothing while none is made.
class ThumbnailPictureItem : public TimelinePreviewItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)
    // The keyframe whose picture is shown, in seconds; NaN when none.
    Q_PROPERTY(double shownSeconds READ shownSeconds NOTIFY shownChanged)

public:
    explicit ThumbnailPictureItem(QQuickItem* parent = nullptr);

    double seconds() const { return m_seconds; }
    void setSeconds(double seconds);
    double shownSeconds() const;

signals:
    void secondsChanged();
    void shownChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void contentChanged() override;

private:
    double m_seconds = 0;
};
