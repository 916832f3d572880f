// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Marks a fixed text of the Qt-free core for translation without translating it: the text
// stays English here (and on the command line), and Qt translates it where it shows it,
// under the same context (QCoreApplication::translate(context, text)). Qt's translation
// tools find the marks by this name. Defined exactly as Qt defines it, so either may come
// first.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// The contexts the views translate core texts under.
namespace TranslationContext {
inline constexpr const char* toolError = "ToolError";
inline constexpr const char* progress = "Progress";
} // namespace TranslationContext
