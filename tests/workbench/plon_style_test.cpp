// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/plon_style.h"

#include "support/qt/qml_window.h"
#include "support/qt/screenshots.h"
#include "tool/tool_descriptor.h"

#include <QQmlProperty>
#include <gtest/gtest.h>

namespace {

// Channels are compared as fractions from 0 to 1. The tolerance of 0.001 absorbs the rounding
// QColor does when it stores a channel, yet is smaller than one byte step (1/255 is about 0.0039),
// so a colour off by a single byte value still fails.
void expectColour(const QColor& actual, double red, double green, double blue, double alpha = 1.0) {
    EXPECT_NEAR(actual.redF(), red, 1e-3);
    EXPECT_NEAR(actual.greenF(), green, 1e-3);
    EXPECT_NEAR(actual.blueF(), blue, 1e-3);
    EXPECT_NEAR(actual.alphaF(), alpha, 1e-3);
}

} // namespace

// The hex value is read as red, green, blue from the highest byte down: 0xFF is 255, 0xA9 is 169
// and 0x64 is 100, each divided by 255. Declaring the colour constexpr also makes the build fail
// if the split can't run at compile time.
TEST(ThemeRGB, SplitsHexIntoFractionsOfTheThreeBytes) {
    constexpr ThemeRGB colour(0xFFA964);
    EXPECT_DOUBLE_EQ(colour.red, 1.0);
    EXPECT_DOUBLE_EQ(colour.green, 169 / 255.0);
    EXPECT_DOUBLE_EQ(colour.blue, 100 / 255.0);
    // Each channel differs here, so swapped bytes would show, and the hex and fraction
    // constructors must agree exactly.
    EXPECT_EQ(ThemeRGB(0x000102), ThemeRGB(0, 1 / 255.0, 2 / 255.0));
}

TEST(ThemePalette, ThisApplicationAndUnknownNamesGetTheOrangeFamily) {
    // The order of the four colours matters. PlonStyle hands out the first three as accent,
    // highlight and glow, which the next test checks: 0xFF813A comes back as 1, 129/255, 58/255.
    const ThemePalette expected{ThemeRGB(0xFFA964), ThemeRGB(0xFFDDB1), ThemeRGB(0xFF813A),
                                ThemeRGB(0xCD451E)};
    EXPECT_EQ(ThemePalette::forApp(ToolDescriptor::name.toStdString()), expected);
    EXPECT_EQ(ThemePalette::forApp("Something Else"), expected);
    EXPECT_EQ(ThemePalette::forApp(""), expected);
}

TEST(PlonStyle, ColoursGradientsAndCorner) {
    const PlonStyle style(ToolDescriptor::name);
    expectColour(style.accent(), 1, 169 / 255.0, 100 / 255.0);
    expectColour(style.highlight(), 1, 221 / 255.0, 177 / 255.0);
    expectColour(style.glow(), 1, 129 / 255.0, 58 / 255.0);
    // These colours are static, so they don't depend on the application name given to the style.
    expectColour(PlonStyle::ink(), 0.04, 0.044, 0.057);
    expectColour(PlonStyle::muted(), 0.65, 0.68, 0.75);
    expectColour(PlonStyle::panel(), 0.08, 0.087, 0.112);
    expectColour(PlonStyle::raised(), 0.107, 0.115, 0.144);
    expectColour(PlonStyle::border(), 1, 1, 1, 0.12);
    EXPECT_EQ(PlonStyle::corner(), 16);

    const PlonGradient launch = style.launch();
    // The size is asserted, not just expected, because indexing a shorter list below would be out
    // of range.
    ASSERT_EQ(launch.colors.size(), 3);
    EXPECT_EQ(launch.colors[0], PlonStyle::raised());
    EXPECT_EQ(launch.colors[1], PlonStyle::ink());
    EXPECT_EQ(launch.colors[2], QColor(Qt::black));
    const PlonGradient fill = style.actionFill();
    ASSERT_EQ(fill.colors.size(), 2);
    EXPECT_EQ(fill.colors[0], style.highlight());
    EXPECT_EQ(fill.colors[1], style.accent());
    // The end points are in unit coordinates, so a gradient runs corner to corner whatever the
    // size of the item it fills.
    for (const PlonGradient& gradient : {launch, fill, PlonStyle::cardFill()}) {
        EXPECT_EQ(gradient.start, QPointF(0, 0)) << "top-leading";
        EXPECT_EQ(gradient.end, QPointF(1, 1)) << "bottom-trailing";
    }
}

TEST(PlonStyle, TitleIsPlonInWhiteThenTheRestOfTheNameInAccent) {
    // The title splits into four letters and four letters, so this test's expected texts hold only
    // while the name has eight.
    ASSERT_EQ(ToolDescriptor::name.size(), 8);
    const PlonStyle style(ToolDescriptor::name);
    // Each run is a map with a "text" and a "color" entry, in reading order.
    const QVariantList runs = style.titleRuns();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].toMap()["text"].toString(), "Plon");
    EXPECT_EQ(runs[0].toMap()["color"].value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(runs[1].toMap()["text"].toString(), "Trim");
    EXPECT_EQ(runs[1].toMap()["color"].value<QColor>(), style.accent());
}

TEST(PlonStyle, ButtonRules) {
    const PlonStyle style(ToolDescriptor::name);
    struct Case {
        bool primary, enabled, pressed;
        double opacity;
        bool glows;
    };
    // All eight combinations. Disabled wins over pressed, so a disabled button stays at 0.42
    // whether or not it is held down. The glow needs primary and enabled together, and pressing
    // doesn't remove it: a pressed primary button is at 0.76 and still glows.
    const Case cases[] = {
        {true, true, false, 1.0, true},     {true, true, true, 0.76, true},
        {true, false, false, 0.42, false},  {true, false, true, 0.42, false},
        {false, true, false, 1.0, false},   {false, true, true, 0.76, false},
        {false, false, false, 0.42, false}, {false, false, true, 0.42, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "primary " << c.primary << " enabled " << c.enabled
                                          << " pressed " << c.pressed);
        EXPECT_DOUBLE_EQ(PlonStyle::buttonOpacity(c.enabled, c.pressed), c.opacity);
        const QColor shadow = style.buttonShadow(c.primary, c.enabled);
        // Without a glow only the alpha matters, as the other channels of a fully clear colour
        // can't be seen.
        if (c.glows)
            expectColour(shadow, 1, 129 / 255.0, 58 / 255.0, 0.24);
        else
            EXPECT_EQ(shadow.alpha(), 0);
    }
    EXPECT_EQ(PlonStyle::buttonForeground(true), PlonStyle::ink());
    EXPECT_EQ(PlonStyle::buttonForeground(false), QColor(Qt::white));
    expectColour(PlonStyle::buttonBorder(true), 1, 1, 1, 0.2);
    EXPECT_EQ(PlonStyle::buttonBorder(false), PlonStyle::border());
}

namespace {

// The tests look items up by objectName, so renaming one here means renaming it there too. Setting
// down to true holds a button in its pressed state without any mouse input.
const QByteArray gallery = R"(
import QtQuick
import QtQuick.Window
import PlonTrim

Window {
  width: 760
  height: 520
  color: PlonStyle.ink

  Column {
    x: 24; y: 24
    spacing: 22

    Row {
      spacing: 24
      PlonLogo { objectName: "logo40"; size: 40; anchors.verticalCenter: parent.verticalCenter }
      PlonTitle { objectName: "title28"; size: 28; anchors.verticalCenter: parent.verticalCenter }
    }
    Row {
      spacing: 16
      PlonButton { objectName: "primary"; primary: true; text: "Export…" }
      PlonButton { objectName: "primaryPressed"; primary: true; down: true; text: "Pressed" }
      PlonButton { objectName: "primaryDisabled"; primary: true; enabled: false; text: "Disabled" }
    }
    Row {
      spacing: 16
      PlonButton { objectName: "secondary"; text: "Previous Frame" }
      PlonButton { objectName: "secondaryPressed"; down: true; text: "Pressed" }
      PlonButton { objectName: "secondaryDisabled"; enabled: false; text: "Disabled" }
    }
    Row {
      spacing: 24
      PlonCard {
        objectName: "card"
        Column {
          objectName: "cardContent"
          spacing: 8
          Text { text: "VERSION"; color: PlonStyle.muted; font.pixelSize: 10; font.bold: true }
          Text { text: "1.1"; color: "white"; font.pixelSize: 17; font.weight: Font.DemiBold }
          Text { text: "Works completely offline."; color: "white"; font.pixelSize: 13 }
        }
      }
      PlonLogo { objectName: "logo198"; size: 198 }
    }
  }
}
)";

} // namespace

// GoogleTest builds a new fixture for each test, so every test gets its own window and can't see
// changes made by another.
class PlonStyleViewTest : public ::testing::Test {
protected:
    QmlWindow view{gallery};

    // Properties are read by name through the meta-object system, which also reaches those
    // declared in QML.
    double opacity(const char* name) const {
        return QQmlProperty::read(view.find(name), "opacity").toDouble();
    }
    QColor shadow(const char* name) const {
        return QQmlProperty::read(view.find(name), "shadowColor").value<QColor>();
    }
};

TEST_F(PlonStyleViewTest, ButtonsDrawTheirStates) {
    struct Case {
        const char* name;
        double opacity;
        bool glows;
    };
    for (const Case& c :
         {Case{"primary", 1.0, true}, Case{"primaryPressed", 0.76, true},
          Case{"primaryDisabled", 0.42, false}, Case{"secondary", 1.0, false},
          Case{"secondaryPressed", 0.76, false}, Case{"secondaryDisabled", 0.42, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(opacity(c.name), c.opacity);
        // Only the presence of a glow is checked here; its exact colour is covered by ButtonRules.
        EXPECT_EQ(shadow(c.name).alpha() > 0, c.glows);
        QQuickItem* button = view.find(c.name);
        // The height is a lower bound, while the paddings and font size below must match exactly.
        EXPECT_GE(button->height(), 32);
        EXPECT_EQ(QQmlProperty::read(button, "leftPadding").toDouble(), 15);
        EXPECT_EQ(QQmlProperty::read(button, "rightPadding").toDouble(), 15);
        EXPECT_EQ(QQmlProperty::read(button, "font").value<QFont>().pixelSize(), 12);
    }
    QTest::qWait(50);
    keepScreenshot(view.grab(), "style_gallery");
}

TEST_F(PlonStyleViewTest, CardPadsItsContentByFourteenAndKeepsTheBorderInside) {
    QQuickItem* card = view.find("card");
    QQuickItem* content = view.find("cardContent");
    EXPECT_EQ(QQmlProperty::read(card, "padding").toDouble(), 14);
    // The card takes its size from its content: 14 of padding on both sides adds 28 to each
    // dimension.
    EXPECT_DOUBLE_EQ(card->width(), content->implicitWidth() + 28);
    EXPECT_DOUBLE_EQ(card->height(), content->implicitHeight() + 28);
    // Maps the content's own origin into the card's coordinates. A border that took up layout
    // space would push it beyond 14.
    const QPointF offset = content->mapToItem(card, QPointF(0, 0));
    EXPECT_EQ(offset, QPointF(14, 14));
}

TEST_F(PlonStyleViewTest, TitleAndLogoSizes) {
    QQuickItem* title = view.find("title28");
    const QList<QQuickItem*> runs = title->childItems();
    QStringList texts;
    for (QQuickItem* run : runs) {
        const QString text = QQmlProperty::read(run, "text").toString();
        // An item with no text property reads as an empty string, so it is skipped before the font
        // checks.
        if (text.isEmpty())
            continue; // the Repeater
        texts << text;
        const QFont font = QQmlProperty::read(run, "font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), 28);
        EXPECT_TRUE(font.bold());
        EXPECT_EQ(QQmlProperty::read(run, "lineCount").toInt(), 1);
    }
    // Comparing whole lists checks the order and number of the runs as well as their texts.
    EXPECT_EQ(texts, (QStringList{"Plon", "Trim"}));
    EXPECT_EQ(view.find("logo40")->size(), QSizeF(40, 40));
    EXPECT_EQ(view.find("logo198")->size(), QSizeF(198, 198));

    // The logo draws the icon: mostly orange inside, not an empty square.
    QTest::qWait(50);
    const QImage shot = view.grab();
    QQuickItem* logo = view.find("logo198");
    // The point is in the logo's own coordinates, left of and above its centre at (99, 99). Scene
    // positions are logical while the grabbed image is in device pixels, hence the scaling: at a
    // ratio of 2, scene point (100, 50) is pixel (200, 100).
    const QPointF middle = logo->mapToScene(QPointF(25, 60)) * view.window()->devicePixelRatio();
    const QColor colour = shot.pixelColor(middle.toPoint());
    // Strong red rules out the dark window background, whose red is only about 10 of 255. The
    // margin over blue then rules out white and grey, where the two are equal.
    EXPECT_GT(colour.red(), 200);
    EXPECT_GT(colour.red(), colour.blue() + 60);
}
