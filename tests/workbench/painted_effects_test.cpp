// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/soft_shadow_item.h"

#include "support/qt/qml_window.h"

#include <QImage>
#include <QPainter>
#include <QQmlProperty>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A square of side opaque pixels in the middle of a clear picture of side room.
QImage square(int room, int side) {
    QImage picture(room, room, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const int from = (room - side) / 2;
    painter.fillRect(from, from, side, side, Qt::black);
    return picture;
}

double coverage(const QImage& alpha) {
    double total = 0;
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x)
            total += alpha.constScanLine(y)[x];
    return total;
}

} // namespace

TEST(SoftShadowBlur, KeepsTheShapesCoverageAndSpreadsItEvenly) {
    const QImage shape = square(121, 21);
    const double before = coverage(square(121, 21).convertToFormat(QImage::Format_Alpha8));
    for (const double radius : {0.0, 3.0, 10.0, 28.0}) {
        SCOPED_TRACE(radius);
        const QImage blurred = SoftShadowItem::blurredAlpha(shape, radius);
        ASSERT_EQ(blurred.size(), shape.size());
        // Nothing is lost or made while the picture has room for the spread.
        EXPECT_NEAR(coverage(blurred), before, before * 0.01);
        // Mirrored shapes blur alike.
        for (const auto& [x, y] : {std::pair{40, 60}, {55, 50}, {60, 35}}) {
            EXPECT_EQ(blurred.constScanLine(y)[x], blurred.constScanLine(y)[120 - x]);
            EXPECT_EQ(blurred.constScanLine(y)[x], blurred.constScanLine(x)[y]);
        }
        const int inside = blurred.constScanLine(60)[60];
        const int outside = blurred.constScanLine(60)[49 - static_cast<int>(radius / 2)];
        if (radius == 0) {
            EXPECT_EQ(inside, 255);
            EXPECT_EQ(outside, 0);
        } else {
            EXPECT_GT(outside, 0) << "spreads past the edge";
            EXPECT_LT(blurred.constScanLine(50)[50], 255) << "softens the corner";
        }
    }
}

namespace {

const QByteArray effects = R"(
import QtQuick
import QtQuick.Window
import PlonTrim

Window {
  width: 440
  height: 300
  color: "#0000ff"

  GradientFillItem {
    objectName: "across"
    x: 10; y: 10; width: 200; height: 20
    gradient: ({ colors: ["black", "white"], start: Qt.point(0, 0.5), end: Qt.point(1, 0.5) })
  }
  // Wide, diagonal and rounded.
  GradientFillItem {
    objectName: "diagonal"
    x: 10; y: 40; width: 400; height: 40
    radius: 10
    gradient: ({ colors: ["black", "white"], start: Qt.point(0, 0), end: Qt.point(1, 1) })
  }
  Item {
    objectName: "face"
    x: 60; y: 120; width: 100; height: 40
    SoftShadowItem {
      objectName: "shadow"
      anchors.fill: parent
      anchors.margins: -reach
      color: "#ff0000"
      blurRadius: 8
      offset: Qt.point(0, 6)
      cornerRadius: 6
    }
  }
  RadialLightItem {
    objectName: "light"
    x: 240; y: 100; width: 180; height: 180
    centre: Qt.point(90, 90)
    radius: 60
    stops: [{ position: 0, color: "#ffffff" }, { position: 1, color: "transparent" }]
  }
}
)";

} // namespace

class PaintedEffectsView : public ::testing::Test {
protected:
    QmlWindow view{effects};

    QColor at(const QImage& shot, int x, int y) const {
        const qreal ratio = view.window()->effectiveDevicePixelRatio();
        return shot.pixelColor(qRound(x * ratio), qRound(y * ratio));
    }
};

TEST_F(PaintedEffectsView, GradientsLightAndShadowLandWhereTheyShould) {
    QTest::qWait(50);
    const QImage shot = view.grab();
    // Halfway across a horizontal gradient, halfway between its colours.
    EXPECT_NEAR(at(shot, 110, 20).red(), 128, 6);
    EXPECT_LT(at(shot, 12, 20).red(), 10);
    EXPECT_GT(at(shot, 208, 20).red(), 245);
    // A wide shape's diagonal is measured in its unit coordinates: near its right edge it
    // is 72 % of the way (a projection in pixels would be 99 %), and its rounded corner
    // shows the window.
    EXPECT_NEAR(at(shot, 10 + 398, 40 + 12).red(), 184, 10);
    EXPECT_EQ(at(shot, 11, 41), QColor(0, 0, 255));
    // The shadow falls below the face more than above it, fading to nothing beyond reach.
    const QColor above = at(shot, 110, 120 - 3), below = at(shot, 110, 160 + 3);
    EXPECT_GT(below.red(), above.red() + 20);
    EXPECT_EQ(QQmlProperty::read(view.find("shadow"), "reach").toDouble(), 14);
    EXPECT_EQ(at(shot, 110, 160 + 6 + 16), QColor(0, 0, 255)) << "nothing past its reach";
    // The light: its first colour at the centre, its last beyond the radius.
    EXPECT_GT(at(shot, 330, 190).red(), 245);
    EXPECT_EQ(at(shot, 330 + 75, 190), QColor(0, 0, 255));
}
