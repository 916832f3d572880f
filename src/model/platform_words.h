// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The few texts that name the platform the program runs on. Each build shows its own
// platform's words; every other text of the program is the same everywhere.
#include "model/translatable.h"

// Marked for translation under "PlatformWords", except where they become a ToolError.
namespace PlatformWords {

#ifdef __APPLE__
inline constexpr const char* revealSavedFile =
    QT_TRANSLATE_NOOP("PlatformWords", "Reveal in Finder");
inline constexpr const char* cannotExportCombination =
    QT_TRANSLATE_NOOP("ToolError", "macOS can’t export this combination of clips.");
inline constexpr const char* filesStayLocal =
    QT_TRANSLATE_NOOP("PlatformWords", "Your files never leave your Mac.");
inline constexpr const char* moreSoftware = QT_TRANSLATE_NOOP(
    "PlatformWords", " to discover more free and paid creative software for Mac.");
#else
inline constexpr const char* revealSavedFile = QT_TRANSLATE_NOOP("PlatformWords", "Show in Folder");
inline constexpr const char* cannotExportCombination =
    QT_TRANSLATE_NOOP("ToolError", "PlonTrim can’t export this combination of clips.");
inline constexpr const char* filesStayLocal =
    QT_TRANSLATE_NOOP("PlatformWords", "Your files never leave your computer.");
inline constexpr const char* moreSoftware =
    QT_TRANSLATE_NOOP("PlatformWords", " to discover more free and paid creative software.");
#endif

} // namespace PlatformWords
