// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/process_settings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

// Whatever locale the environment gave (a QApplication sets it from LANG), numbers are
// written the C way afterwards, as libmpv demands.
TEST(ProcessSettings, NumbersAreFormattedTheCWay) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* locale : {"", "C.UTF-8", "C"}) {
        std::setlocale(LC_NUMERIC, locale);
        applyProcessSettings();
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << locale;
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 2.5);
        EXPECT_STREQ(text, "2.5") << locale;
    }
    std::setlocale(LC_NUMERIC, before.c_str());
}

} // namespace
