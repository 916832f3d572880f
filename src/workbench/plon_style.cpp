// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/plon_style.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace {

QColor toColor(const ThemeRGB& rgb) {
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green),
                            static_cast<float>(rgb.blue));
}

QColor rgb(float red, float green, float blue) {
    return QColor::fromRgbF(red, green, blue);
}

} // namespace

// Converts the typed colours to variants in the same order, for the QML property named colors.
QVariantList PlonGradient::colorList() const {
    QVariantList list;
    for (const QColor& color : colors)
        list << QVariant(color);
    return list;
}

// Reads the application name at the moment of the call, so it must be set before QML first uses
// the singleton. The object has no parent; the QML engine that asked for it takes ownership.
PlonStyle* PlonStyle::create(QQmlEngine*, QJSEngine*) {
    return new PlonStyle(QCoreApplication::applicationName());
}

// The colours are derived from m_palette, so it has to stay declared ahead of them in the class:
// members are initialised in order of declaration.
PlonStyle::PlonStyle(const QString& appName, QObject* parent)
    : QObject(parent), m_palette(ThemePalette::forApp(appName.toStdString())),
      m_accent(toColor(m_palette.accent)), m_highlight(toColor(m_palette.highlight)),
      m_glow(toColor(m_palette.glow)) {
    // The first run is fixed text and the second skips four characters of the name: "PlonTrim"
    // gives "Plon" and "Trim". A name of four characters or fewer leaves the second run empty.
    m_titleRuns << QVariantMap{{"text", QStringLiteral("Plon")}, {"color", QColor(Qt::white)}}
                << QVariantMap{{"text", appName.mid(4)}, {"color", m_accent}};
}

QColor PlonStyle::ink() {
    return rgb(0.04f, 0.044f, 0.057f);
}

QColor PlonStyle::muted() {
    return rgb(0.65f, 0.68f, 0.75f);
}

QColor PlonStyle::panel() {
    return rgb(0.08f, 0.087f, 0.112f);
}

QColor PlonStyle::raised() {
    return rgb(0.107f, 0.115f, 0.144f);
}

QColor PlonStyle::border() {
    return QColor::fromRgbF(1, 1, 1, 0.12f);
}

// Only the colours are given, so start and end keep their defaults of (0,0) and (1,1), which makes
// the gradient run corner to corner.
PlonGradient PlonStyle::launch() const {
    return PlonGradient{{raised(), ink(), QColor(Qt::black)}};
}

PlonGradient PlonStyle::actionFill() const {
    return PlonGradient{{m_highlight, m_accent}};
}

PlonGradient PlonStyle::cardFill() {
    return PlonGradient{{panel(), ink()}};
}

QUrl PlonStyle::logoSource() {
    return QUrl(QStringLiteral("qrc:/plontrim/workbench/plon_logo.svg"));
}

QColor PlonStyle::buttonForeground(bool primary) {
    return primary ? ink() : QColor(Qt::white);
}

QColor PlonStyle::buttonBorder(bool primary) {
    return primary ? QColor::fromRgbF(1, 1, 1, 0.2f) : border();
}

QColor PlonStyle::buttonShadow(bool primary, bool enabled) const {
    if (!primary || !enabled)
        return QColor(Qt::transparent);
    // Works on a copy, so setting the alpha leaves the glow colour itself unchanged.
    QColor shadow = m_glow;
    shadow.setAlphaF(0.24f);
    return shadow;
}

// Qt gives the main Return key and the keypad's Enter separate codes, so both are tested.
bool PlonStyle::pressesFocused(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

double PlonStyle::buttonOpacity(bool enabled, bool pressed) {
    if (!enabled)
        return 0.42;
    return pressed ? 0.76 : 1.0;
}
