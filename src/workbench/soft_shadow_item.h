// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The soft shadow of a shape: a rounded rectangle, or the opaque parts of a picture, blurred
// by a Gaussian of blurRadius points (2 * blurRadius + 1 taps, as in the usual drop shadow
// effect), in color and moved by offset. The shape fills the item's bounds less reach on
// every side, where the shadow spreads; only the shadow is drawn, the shape goes above it.
// Blurred once per change of size or look into a picture the scene keeps, so no blur
// shader is compiled at start or run again for each frame of the window.
class SoftShadowItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY lookChanged)
    Q_PROPERTY(QPointF offset READ offset WRITE setOffset NOTIFY lookChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY lookChanged)
    // A scalable picture whose shape casts the shadow instead of the rectangle.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY lookChanged)
    // How far outside the shape the item reaches: the blur and the offset.
    Q_PROPERTY(qreal reach READ reach NOTIFY lookChanged)

public:
    explicit SoftShadowItem(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radius);
    QPointF offset() const { return m_offset; }
    void setOffset(QPointF offset);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    const QUrl& source() const { return m_source; }
    void setSource(const QUrl& source);
    qreal reach() const;

    void paint(QPainter* painter) override;

    // The shape's coverage (alpha of an ARGB32 premultiplied picture) blurred by a
    // Gaussian of that radius in pixels, with transparency outside the picture; the
    // result is the same size, so the picture should have room around the shape.
    static QImage blurredAlpha(const QImage& shape, qreal radiusPixels);

signals:
    void lookChanged();

private:
    void changed();
    QImage shapePicture(QSize pixels, qreal ratio, qreal margin) const;

    QColor m_color = Qt::black;
    qreal m_blurRadius = 0;
    QPointF m_offset;
    qreal m_cornerRadius = 0;
    QUrl m_source;
    // The last shadow made, kept while size and look stay.
    QImage m_shadow;
};
