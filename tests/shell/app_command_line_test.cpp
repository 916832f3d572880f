// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/app_command_line.h"

#include <gtest/gtest.h>

using Action = AppCommandLine::Action;

// Each row goes through parseAppCommandLine() and has all four results compared, so a row also
// proves what must stay empty. The row for "a.mp4" then "--help" shows that a file seen before the
// help option is still reported in files.
TEST(AppCommandLine, OptionsComeFirstAndEverythingElseIsAFile) {
    struct Case {
        const char* name;
        QStringList arguments;
        Action action;
        QStringList files;
        // The last two fields have defaults, so a row that stops after its files still asserts
        // that no Qt option was collected and that the bus did not start the application.
        QStringList qtOptions = {};
        bool startedByBus = false;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, Action::Run, {}},
        {"files", {"a.mp4", "b c.mov"}, Action::Run, {"a.mp4", "b c.mov"}},
        {"help", {"--help"}, Action::Help, {}},
        {"short help", {"-h"}, Action::Help, {}},
        {"version", {"--version"}, Action::Version, {}},
        {"first of help and version wins", {"--version", "--help"}, Action::Version, {}},
        {"help among files", {"a.mp4", "--help"}, Action::Help, {"a.mp4"}},
        {"double dash ends options",
         {"--", "-x.mp4", "--help", "--"},
         Action::Run,
         {"-x.mp4", "--help", "--"}},
        {"a lone dash is a name", {"-"}, Action::Run, {"-"}},
        {"Qt's options kept with their values",
         {"-platform", "offscreen", "a.mp4", "-style=Fusion", "-reverse"},
         Action::Run,
         {"a.mp4"},
         {"-platform", "offscreen", "-style=Fusion", "-reverse"}},
        {"a Qt option's value after -- is a file", {"--", "-platform"}, Action::Run, {"-platform"}},
        {"started by the bus", {"--started-by-bus"}, Action::Run, {}, {}, true},
    };
    for (const Case& c : cases) {
        const AppCommandLine line = parseAppCommandLine(c.arguments);
        // One loop serves the whole table, so the row's name is streamed to tell which one failed.
        EXPECT_EQ(line.action, c.action) << c.name;
        EXPECT_EQ(line.files, c.files) << c.name;
        EXPECT_EQ(line.qtOptions, c.qtOptions) << c.name;
        EXPECT_EQ(line.startedByBus, c.startedByBus) << c.name;
    }
}

TEST(AppCommandLine, UnknownOptionsAndMissingValuesAreRefusedByName) {
    struct Case {
        QStringList arguments;
        QString problem;
    };
    // "-x.mp4" is refused here but accepted as a file after "--" in the table above: the leading
    // dash decides until options end. "-platform" comes last on its line, so nothing is left to be
    // its value.
    const std::vector<Case> cases = {
        {{"-x.mp4"}, "unknown option '-x.mp4'"},
        {{"--verbose", "a.mp4"}, "unknown option '--verbose'"},
        {{"--help=yes"}, "unknown option '--help=yes'"},
        {{"-platform"}, "option '-platform' needs a value"},
    };
    for (const Case& c : cases) {
        const AppCommandLine line = parseAppCommandLine(c.arguments);
        // The problem text doubles as the row's label, being different in each row.
        EXPECT_EQ(line.action, Action::Refuse) << c.problem.toStdString();
        EXPECT_EQ(line.problem, c.problem);
    }
    // The refusal is the program's name, the problem exactly as the parser worded it, and a hint
    // that repeats the program's name, with both lines ending in a newline.
    EXPECT_EQ(appRefusalText("plontrim", "unknown option '-q'"),
              "plontrim: unknown option '-q'\nTry 'plontrim --help' for more information.\n");
}

TEST(AppCommandLine, HelpNamesTheProgramAndItsOptions) {
    const QString help = appHelpText("plontrim");
    EXPECT_TRUE(help.startsWith("Usage: plontrim [OPTION]... [--] [FILE]...\n"))
        << help.toStdString();
    // Only these parts are looked for, so the rest of the help can be reworded without touching
    // the test.
    for (const char* part : {"--help", "--version", "Trim a video or join up to three clips."})
        EXPECT_TRUE(help.contains(part)) << part;
    EXPECT_EQ(appVersionText("1.1"), "PlonTrim 1.1\n");
}
