// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/fixtures.h"
#include "support/process.h"

#include <gtest/gtest.h>

// Runs the built tool's check command as a separate process and compares its exit status and
// output streams. Differences go to standard output with status 1, numbered by the clip's place on
// the command line, and are measured against the first clip. A file that can't be inspected also
// gives 1, but its reason goes to standard error and standard output stays empty.
TEST(CheckCommand, PrintsNothingAndExitsZeroForClipsThatJoinByCopying) {
    ProcessResult result = runProcess({PLONTRIM_CLI, "check", fixture("gop2_9s.mp4").string(),
                                       fixture("gop2_9s_again.mp4").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(CheckCommand, PrintsTheLinesAndExitsNonZeroWhenClipsDiffer) {
    ProcessResult result =
        runProcess({PLONTRIM_CLI, "check", fixture("gop2_9s.mp4").string(),
                    fixture("size640.mp4").string(), fixture("fps2997.mp4").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "Clip 2 differs in dimensions.\nClip 3 differs in frame rate.\n");
}

TEST(CheckCommand, AFileThatCannotBeInspectedFailsTheCheck) {
    ProcessResult result = runProcess({PLONTRIM_CLI, "check", fixture("gop2_9s.mp4").string(),
                                       fixture("audio_only.mp4").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "audio_only.mp4 contains no readable video.\n");
    // With no file named, the request itself is malformed, which gives 2 and not the 1 of a check
    // that failed.
    EXPECT_EQ(runProcess({PLONTRIM_CLI, "check"}).exitCode, 2);
}
