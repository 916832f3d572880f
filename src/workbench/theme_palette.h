// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string_view>

// One colour as three fractions from 0 to 1.
struct ThemeRGB {
    double red = 0;
    double green = 0;
    double blue = 0;

    constexpr ThemeRGB(double red, double green, double blue)
        : red(red), green(green), blue(blue) {}
    // From 0xRRGGBB.
    constexpr explicit ThemeRGB(uint32_t hex)
        : red(((hex >> 16) & 0xFF) / 255.0), green(((hex >> 8) & 0xFF) / 255.0),
          blue((hex & 0xFF) / 255.0) {}

    friend constexpr bool operator==(const ThemeRGB&, const ThemeRGB&) = default;
};

// The warm family that fills and lights primary actions, chosen by application name.
struct ThemePalette {
    ThemeRGB accent;
    ThemeRGB highlight;
    ThemeRGB glow;
    ThemeRGB shadow; // part of the family; nothing here draws with it

    // The palette for an application; this application's for any name without its own.
    static ThemePalette forApp(std::string_view appName);

    friend constexpr bool operator==(const ThemePalette&, const ThemePalette&) = default;
};
