// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tool/timeline_preview.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// What the timeline's drawings share: the preview they show, followed as its pictures and
// envelope change. Decoration: no pointer input, nothing for accessibility.
class TimelinePreviewItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(TimelinePreview* preview READ preview WRITE setPreview NOTIFY previewChanged)

public:
    explicit TimelinePreviewItem(QQuickItem* parent = nullptr);

    TimelinePreview* preview() const { return m_preview; }
    void setPreview(TimelinePreview* preview);

signals:
    void previewChanged();

protected:
    // The preview's pictures or envelope changed, or another preview came: redraws.
    virtual void contentChanged() { update(); }

private:
    QPointer<TimelinePreview> m_preview;
};
