// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/theme_palette.h"

ThemePalette ThemePalette::forApp(std::string_view) {
    // One family so far: every name gets the orange one.
    return ThemePalette{ThemeRGB(0xFFA964), ThemeRGB(0xFFDDB1), ThemeRGB(0xFF813A),
                        ThemeRGB(0xCD451E)};
}
