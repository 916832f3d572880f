// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "workbench/theme_palette.h"

#include <QColor>
#include <QJSEngine>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A linear gradient: evenly spaced colours from a start point to an end point, both in
// unit coordinates of the shape it fills.
struct PlonGradient {
    Q_GADGET
    QML_VALUE_TYPE(plonGradient)
    Q_PROPERTY(QVariantList colors READ colorList CONSTANT)
    Q_PROPERTY(QPointF start MEMBER start CONSTANT)
    Q_PROPERTY(QPointF end MEMBER end CONSTANT)

public:
    QList<QColor> colors;
    QPointF start{0, 0};
    QPointF end{1, 1};

    QVariantList colorList() const;
};

// The one look of every window: colours, the two gradients, the corner radius, the
// title's two runs, the logo, and the rules of the button and the card. Values are fixed
// when the style is made, for the application it is made for. QML reads it as the
// PlonStyle singleton; the views draw, the decisions are here.
class PlonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor highlight READ highlight CONSTANT)
    Q_PROPERTY(QColor glow READ glow CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(double corner READ corner CONSTANT)
    Q_PROPERTY(PlonGradient launch READ launch CONSTANT)
    Q_PROPERTY(PlonGradient actionFill READ actionFill CONSTANT)
    Q_PROPERTY(PlonGradient cardFill READ cardFill CONSTANT)
    Q_PROPERTY(QVariantList titleRuns READ titleRuns CONSTANT)
    Q_PROPERTY(QUrl logoSource READ logoSource CONSTANT)
    Q_PROPERTY(double buttonFontSize READ buttonFontSize CONSTANT)
    Q_PROPERTY(double buttonPadding READ buttonPadding CONSTANT)
    Q_PROPERTY(double buttonMinHeight READ buttonMinHeight CONSTANT)
    Q_PROPERTY(double buttonRadius READ buttonRadius CONSTANT)
    Q_PROPERTY(double shadowRadius READ shadowRadius CONSTANT)
    Q_PROPERTY(double shadowOffset READ shadowOffset CONSTANT)
    Q_PROPERTY(double cardPadding READ cardPadding CONSTANT)

public:
    explicit PlonStyle(const QString& appName, QObject* parent = nullptr);
    // The QML singleton, made for the running application (its application name).
    static PlonStyle* create(QQmlEngine*, QJSEngine*);

    const ThemePalette& palette() const { return m_palette; }

    QColor accent() const { return m_accent; }
    QColor highlight() const { return m_highlight; }
    QColor glow() const { return m_glow; }
    static QColor ink();
    static QColor muted();
    static QColor panel();
    static QColor raised();
    static QColor border();
    static double corner() { return 16; }

    // raised, ink, black, top-leading to bottom-trailing.
    PlonGradient launch() const;
    // highlight, accent, top-leading to bottom-trailing.
    PlonGradient actionFill() const;
    // panel to ink, top-leading to bottom-trailing: the card's background.
    static PlonGradient cardFill();

    // "Plon" in white, then the rest of the application's name in the accent colour; each
    // run a map of "text" and "color".
    QVariantList titleRuns() const { return m_titleRuns; }
    // The application icon the logo draws.
    static QUrl logoSource();

    static double buttonFontSize() { return 12; }
    static double buttonPadding() { return 15; }
    static double buttonMinHeight() { return 32; }
    static double buttonRadius() { return 8; }
    static double shadowRadius() { return 10; }
    static double shadowOffset() { return 3; }
    static double cardPadding() { return 14; }

    Q_INVOKABLE static QColor buttonForeground(bool primary);
    Q_INVOKABLE static QColor buttonBorder(bool primary);
    // The glow under an enabled primary button; clear for every other button.
    Q_INVOKABLE QColor buttonShadow(bool primary, bool enabled) const;
    // Disabled 0.42 whatever else; pressed 0.76; otherwise 1.
    Q_INVOKABLE static double buttonOpacity(bool enabled, bool pressed);
    // Return, Enter and Space: the keys that press a control keyboard focus was moved to.
    Q_INVOKABLE static bool pressesFocused(int key);

private:
    ThemePalette m_palette;
    QColor m_accent;
    QColor m_highlight;
    QColor m_glow;
    QVariantList m_titleRuns;
};
