// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tool/timeline_preview_item.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The selected clip's sound as a peak envelope: for each pixel column the lowest and
// highest sample of the time it covers, drawn about the middle, in one scene-graph node.
// A column not read yet, or a clip without sound, shows nothing.
class WaveformItem : public TimelinePreviewItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY colorChanged)

public:
    explicit WaveformItem(QQuickItem* parent = nullptr);

signals:
    void colorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    // A pixel column's extent over the envelope's columns it covers.
    struct Extent {
        float x, top, bottom;
    };
    std::vector<Extent> columnExtents() const;

    QColor m_color = Qt::gray;
};
