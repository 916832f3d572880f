// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/launch_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Each row pairs raw arguments with the paths expected from them. Relative names are joined to the
// given folder and normalised, so "sub/../b c.mov" under /work/here gives /work/here/b c.mov, and
// "a:b.mp4" must not be read as a URL with the scheme "a".
TEST(LaunchFiles, NamesBecomeAbsolutePathsAndOnlyLocalUrlsAreKept) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::vector<std::filesystem::path> files;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"relative to the working folder",
         {"clip.mp4", "sub/../b c.mov"},
         {"/work/here/clip.mp4", "/work/here/b c.mov"}},
        {"absolute kept", {"/videos/ü.m4v"}, {"/videos/ü.m4v"}},
        {"file URL, escaped", {"file:///videos/a%20b.mp4"}, {"/videos/a b.mp4"}},
        {"web addresses left out",
         {"https://example.org/x.mp4", "clip.mp4"},
         {"/work/here/clip.mp4"}},
        {"a colon inside a name is a name", {"a:b.mp4"}, {"/work/here/a:b.mp4"}},
        {"empty argument skipped", {""}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launchFiles(c.arguments, "/work/here"), c.files) << c.name;
}

// Blank counts as missing: an empty string, one of spaces alone and a null pointer each give the
// fallback "1.1".
TEST(LaunchFiles, ShortVersionFallsBackWhenTheBuildHasNone) {
    EXPECT_EQ(shortVersion("2.4.1"), "2.4.1");
    EXPECT_EQ(shortVersion(""), "1.1");
    EXPECT_EQ(shortVersion("  "), "1.1");
    EXPECT_EQ(shortVersion(nullptr), "1.1");
}
