// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/soft_shadow_item.h"

#include "workbench/svg_picture_item.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The normalised taps of a Gaussian over [-taps, taps], with the deviation the common
// drop shadow effect derives from its radius.
std::vector<float> gaussianTaps(qreal radiusPixels, int taps) {
    // The deviation grows with the radius: 9 pixels give (9 + 1) / 3.3333, about 3, so nine taps
    // to each side span about three deviations. The lower bound keeps the divisor in the exponent
    // above zero.
    const double deviation = std::max(1e-5, (radiusPixels + 1.0) / 3.3333);
    std::vector<float> weights(static_cast<size_t>(2 * taps + 1));
    double total = 0;
    for (int i = -taps; i <= taps; ++i) {
        const double weight = std::exp(-(i * i) / (2 * deviation * deviation));
        weights[static_cast<size_t>(i + taps)] = static_cast<float>(weight);
        total += weight;
    }
    // Dividing by the sum makes the weights add up to 1, so the middle of a wide opaque area keeps
    // its full alpha although the tails of the curve are cut off.
    for (float& weight : weights)
        weight = static_cast<float>(weight / total);
    return weights;
}

// One pass of the blur along rows (step 1) or columns (step width), zero outside.
void blurPass(const std::vector<float>& in, std::vector<float>& out, int width, int height,
              bool alongRows, const std::vector<float>& weights) {
    // The size is odd, 2 * taps + 1, so the integer division gives back taps: 19 weights mean 9 to
    // each side of the centre.
    const int taps = static_cast<int>(weights.size() / 2);
    const int length = alongRows ? width : height;
    const int lines = alongRows ? height : width;
    const size_t step = alongRows ? 1 : static_cast<size_t>(width);
    for (int line = 0; line < lines; ++line) {
        const size_t first = alongRows ? static_cast<size_t>(line) * static_cast<size_t>(width)
                                       : static_cast<size_t>(line);
        for (int at = 0; at < length; ++at) {
            float sum = 0;
            // Clipping the window to the line is what counts the outside as zero. With 9 taps at
            // position 0, k runs from 0 to 9 and uses weights 9 to 18; these are not scaled up
            // again, so alpha fades towards the border.
            const int from = std::max(0, at - taps), to = std::min(length - 1, at + taps);
            for (int k = from; k <= to; ++k)
                sum += in[first + static_cast<size_t>(k) * step] *
                       weights[static_cast<size_t>(k - at + taps)];
            // The sums read neighbours from in after their own results are written, so in and out
            // must be different buffers.
            out[first + static_cast<size_t>(at) * step] = sum;
        }
    }
}

} // namespace

SoftShadowItem::SoftShadowItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SoftShadowItem::changed() {
    // A null picture has size 0 x 0, which never equals the non-empty size paint() asks for, so
    // the next paint builds the shadow again. Even a new offset needs this, since reach() sets the
    // margin around the shape.
    m_shadow = QImage();
    update();
    emit lookChanged();
}

void SoftShadowItem::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void SoftShadowItem::setBlurRadius(qreal radius) {
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    changed();
}

void SoftShadowItem::setOffset(QPointF offset) {
    if (offset == m_offset)
        return;
    m_offset = offset;
    changed();
}

void SoftShadowItem::setCornerRadius(qreal radius) {
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    changed();
}

void SoftShadowItem::setSource(const QUrl& source) {
    if (source == m_source)
        return;
    m_source = source;
    changed();
}

qreal SoftShadowItem::reach() const {
    // Blur and offset are rounded up separately, and the larger axis of the offset serves all four
    // sides: blur 9.5 with offset (2, -3.2) gives 10 + 4 = 14.
    return std::ceil(m_blurRadius) +
           std::ceil(std::max(std::abs(m_offset.x()), std::abs(m_offset.y())));
}

QImage SoftShadowItem::blurredAlpha(const QImage& shape, qreal radiusPixels) {
    const QImage source = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width(), height = source.height();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<float> alpha(count), across(count);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<float>(qAlpha(row[x])) / 255.0f;
    }
    // The tap count is rounded down while the deviation uses the exact radius: 4.5 gives 4 taps,
    // so nine weights. Radius 0 leaves one weight of 1, and the alpha comes through unchanged.
    const std::vector<float> weights =
        gaussianTaps(radiusPixels, static_cast<int>(std::floor(radiusPixels)));
    // A Gaussian splits into a pass along rows and one along columns, so the cost per pixel grows
    // with the radius rather than its square. The second pass writes back into alpha, which is no
    // longer needed as input.
    blurPass(alpha, across, width, height, true, weights);
    blurPass(across, alpha, width, height, false, weights);
    QImage result(width, height, QImage::Format_Alpha8);
    for (int y = 0; y < height; ++y) {
        uchar* row = result.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const float value =
                alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // Rounding in the float sums can land just above 1, and the clamp keeps that from
            // wrapping round in the uchar.
            row[x] = static_cast<uchar>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
        }
    }
    return result;
}

QImage SoftShadowItem::shapePicture(QSize pixels, qreal ratio, qreal margin) const {
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing or returning it.
    shape.fill(Qt::transparent);
    // The margin is in points and the picture in pixels: 200 x 100 pixels at ratio 2 with margin
    // 10 leave 160 x 60 starting at (20, 20).
    const QRectF inside(margin * ratio, margin * ratio, pixels.width() - 2 * margin * ratio,
                        pixels.height() - 2 * margin * ratio);
    // An item no larger than twice the margin has no room for the shape and gets an empty shadow.
    if (inside.isEmpty())
        return shape;
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_source.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(inside, m_cornerRadius * ratio, m_cornerRadius * ratio);
    } else {
        QSvgRenderer picture(SvgPictureItem::filePath(m_source));
        picture.setAspectRatioMode(Qt::KeepAspectRatio);
        picture.render(&painter, inside);
    }
    return shape;
}

void SoftShadowItem::paint(QPainter* painter) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    if (pixels.isEmpty() || m_color.alpha() == 0)
        return;
    // Both sizes are in device pixels, so a resize rebuilds the picture, and so does a look change
    // through the null picture left by changed().
    if (m_shadow.size() != pixels) {
        const QImage blurred =
            blurredAlpha(shapePicture(pixels, ratio, reach()), m_blurRadius * ratio);
        m_shadow = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_shadow.fill(Qt::transparent);
        QPainter tint(&m_shadow);
        tint.drawImage(0, 0, blurred);
        // SourceIn puts the colour in place of what is there but scales it by the alpha already
        // drawn, so a half covered pixel under a half transparent colour ends at about a quarter.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(m_shadow.rect(), m_color);
        m_shadow.setDevicePixelRatio(ratio);
    }
    // The offset in whole pixels, as the effect places it.
    painter->drawImage(
        QPointF(std::round(m_offset.x() * ratio) / ratio, std::round(m_offset.y() * ratio) / ratio),
        m_shadow);
}
