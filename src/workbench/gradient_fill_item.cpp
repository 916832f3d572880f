// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/gradient_fill_item.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

GradientFillItem::GradientFillItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

namespace {

PlonGradient toGradient(const QVariant& value) {
    if (value.canConvert<PlonGradient>() && value.metaType() == QMetaType::fromType<PlonGradient>())
        return value.value<PlonGradient>();
    const QVariantMap map = value.toMap();
    PlonGradient gradient;
    for (const QVariant& color : map.value(QStringLiteral("colors")).toList())
        gradient.colors.append(color.value<QColor>());
    if (const QVariant start = map.value(QStringLiteral("start")); start.isValid())
        gradient.start = start.toPointF();
    if (const QVariant end = map.value(QStringLiteral("end")); end.isValid())
        gradient.end = end.toPointF();
    return gradient;
}

// Where the colours run: the position along the gradient is a x + b y + c, with the
// direction taken in pixels but measured in the shape's unit coordinates, as the views
// have always drawn their gradients (a wide shape's diagonal gradient reaches its last
// colour only in the far corner's neighbourhood, not along its edge).
struct GradientLine {
    qreal a = 0, b = 0, c = 0;
};

GradientLine gradientLine(QPointF start, QPointF end, qreal w, qreal h) {
    const qreal dx = (end.x() - start.x()) * w, dy = (end.y() - start.y()) * h;
    const qreal length = std::hypot(dx, dy), unitLength = std::hypot(dx / w, dy / h);
    if (length <= 0 || unitLength <= 0)
        return {};
    const qreal scale = length * unitLength;
    return {dx / (w * scale), dy / (h * scale), -(start.x() * dx + start.y() * dy) / scale};
}

// The point where the position is 0, and the step to where it is 1, for QLinearGradient.
QPointF stripeFrom(QPointF start, QPointF end, qreal w, qreal h) {
    const GradientLine line = gradientLine(start, end, w, h);
    const qreal norm = line.a * line.a + line.b * line.b;
    return norm > 0 ? QPointF(-line.c * line.a / norm, -line.c * line.b / norm) : QPointF();
}

QPointF stripeStep(QPointF start, QPointF end, qreal w, qreal h) {
    const GradientLine line = gradientLine(start, end, w, h);
    const qreal norm = line.a * line.a + line.b * line.b;
    return norm > 0 ? QPointF(line.a / norm, line.b / norm) : QPointF(0, 0);
}

} // namespace

void GradientFillItem::setGradient(const QVariant& value) {
    const PlonGradient gradient = toGradient(value);
    if (gradient.colors == m_gradient.colors && gradient.start == m_gradient.start &&
        gradient.end == m_gradient.end)
        return;
    m_gradient = gradient;
    update();
    emit gradientChanged();
}

void GradientFillItem::setRadius(qreal radius) {
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    emit radiusChanged();
}

void GradientFillItem::paint(QPainter* painter) {
    if (m_gradient.colors.isEmpty())
        return;
    const qreal w = width(), h = height();
    QLinearGradient fill(stripeFrom(m_gradient.start, m_gradient.end, w, h),
                         stripeFrom(m_gradient.start, m_gradient.end, w, h) +
                             stripeStep(m_gradient.start, m_gradient.end, w, h));
    const qsizetype last = std::max<qsizetype>(m_gradient.colors.size() - 1, 1);
    for (qsizetype i = 0; i < m_gradient.colors.size(); ++i)
        fill.setColorAt(static_cast<qreal>(i) / static_cast<qreal>(last), m_gradient.colors[i]);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(0, 0, w, h), m_radius, m_radius);
}
