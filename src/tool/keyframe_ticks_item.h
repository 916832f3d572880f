// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tool/keyframe_tick_layout.h"
#include "tool/tool_view.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The selected clip's keyframes as thin ticks across the range bar, all in one scene-graph
// node however many there are; those outside the trimmed range are quieter. Decoration:
// no pointer input, nothing for accessibility.
class KeyframeTicksItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ToolView* tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY appearanceChanged)
    Q_PROPERTY(QColor quietColor MEMBER m_quietColor NOTIFY appearanceChanged)
    Q_PROPERTY(int tickCount READ tickCount NOTIFY ticksChanged)

public:
    explicit KeyframeTicksItem(QQuickItem* parent = nullptr);

    ToolView* tool() const { return m_tool; }
    void setTool(ToolView* tool);
    int tickCount() const { return static_cast<int>(m_ticks.size()); }

signals:
    void toolChanged();
    void appearanceChanged();
    void ticksChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void layOut();

    QPointer<ToolView> m_tool;
    QColor m_color = Qt::white;
    QColor m_quietColor = QColor(255, 255, 255, 70);
    std::vector<KeyframeTick> m_ticks;
};
