// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/radial_light_item.h"

#include <QColor>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantMap>

// Paints the item's rectangle, with optionally rounded corners, in a radial gradient given by a
// centre, a radius and a list of colour stops. Each setter ignores an unchanged value; otherwise
// it stores the value, requests a repaint and emits lightChanged, the signal they all share. The
// gradient is rebuilt from those fields on each paint.
RadialLightItem::RadialLightItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void RadialLightItem::setCentre(QPointF centre) {
    if (centre == m_centre)
        return;
    m_centre = centre;
    update();
    emit lightChanged();
}

void RadialLightItem::setRadius(qreal radius) {
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    emit lightChanged();
}

void RadialLightItem::setCornerRadius(qreal radius) {
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    update();
    emit lightChanged();
}

void RadialLightItem::setStops(const QVariantList& stops) {
    if (stops == m_stops)
        return;
    m_stops = stops;
    update();
    emit lightChanged();
}

void RadialLightItem::paint(QPainter* painter) {
    // Without a positive radius or any stops nothing is drawn.
    if (m_radius <= 0 || m_stops.isEmpty())
        return;
    QRadialGradient light(m_centre, m_radius);
    for (const QVariant& stop : m_stops) {
        // A stop is a map of position and color, the position being a fraction of the radius: 0.5
        // with a radius of 80 lies 40 units from the centre. A missing position reads as 0.
        const QVariantMap values = stop.toMap();
        light.setColorAt(values.value(QStringLiteral("position")).toReal(),
                         values.value(QStringLiteral("color")).value<QColor>());
    }
    // Past the radius the last stop's colour goes on.
    painter->setPen(Qt::NoPen);
    painter->setBrush(light);
    if (m_cornerRadius > 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawRoundedRect(QRectF(0, 0, width(), height()), m_cornerRadius, m_cornerRadius);
    } else {
        painter->drawRect(QRectF(0, 0, width(), height()));
    }
}
