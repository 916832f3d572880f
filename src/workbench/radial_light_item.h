// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A circular light over its bounds (their corners rounded if asked): colours at positions
// (0 to 1) from the centre out to the radius, clear beyond. Painted once per change into a
// picture the scene keeps.
class RadialLightItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF centre READ centre WRITE setCentre NOTIFY lightChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lightChanged)
    // Rounds the corners of the lit bounds; 0 lights the whole rectangle.
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY lightChanged)
    // Each stop a map with "position" and "color".
    Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY lightChanged)

public:
    explicit RadialLightItem(QQuickItem* parent = nullptr);

    QPointF centre() const { return m_centre; }
    void setCentre(QPointF centre);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    const QVariantList& stops() const { return m_stops; }
    void setStops(const QVariantList& stops);

    void paint(QPainter* painter) override;

signals:
    void lightChanged();

private:
    QPointF m_centre;
    qreal m_radius = 0;
    qreal m_cornerRadius = 0;
    QVariantList m_stops;
};
