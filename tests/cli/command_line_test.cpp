// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/process.h"

#include <gtest/gtest.h>

// Starts the built tool with no export or check to do and looks at its general answers. Help that
// was asked for goes to standard output with status 0.
TEST(CommandLine, VersionAndHelp) {
    ProcessResult version = runProcess({PLONTRIM_CLI, "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("plontrim-cli ") + PLONTRIM_VERSION + "\n");

    ProcessResult help = runProcess({PLONTRIM_CLI, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: plontrim-cli"), std::string::npos);
    EXPECT_NE(help.out.find("inspect"), std::string::npos);
}

// The same usage text is an error here, so it goes to standard error with status 2 and leaves
// standard output empty for whatever reads it.
TEST(CommandLine, UnknownCommandOrNoneFailsWithUsageOnStderr) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{PLONTRIM_CLI}, {PLONTRIM_CLI, "frobnicate"}}) {
        ProcessResult result = runProcess(command);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find("Usage: plontrim-cli"), std::string::npos);
    }
}
