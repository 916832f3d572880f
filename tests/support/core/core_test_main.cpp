// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/process_settings.h"

#include <gtest/gtest.h>

// The core tests run with the settings the command line tool makes at start-up.
int main(int argc, char** argv) {
    applyProcessSettings();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
