// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "workbench/plon_style.h"

#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Fills its bounds, rounded by radius, with a linear PlonGradient. Painted once per change
// of size or gradient into a picture the scene keeps: no shader of its own to compile at
// start and nothing to draw again for each frame of the window.
class GradientFillItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A PlonGradient, or a map of the same three: colors, start and end.
    Q_PROPERTY(QVariant gradient READ gradientValue WRITE setGradient NOTIFY gradientChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit GradientFillItem(QQuickItem* parent = nullptr);

    const PlonGradient& gradient() const { return m_gradient; }
    QVariant gradientValue() const { return QVariant::fromValue(m_gradient); }
    void setGradient(const QVariant& gradient);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void gradientChanged();
    void radiusChanged();

private:
    PlonGradient m_gradient;
    qreal m_radius = 0;
};
