// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/video_types.h"

#include "support/fixtures.h"
#include "support/user_mime_types.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Checks which MIME types and file extensions count as video. The list starts with fixed types for
// MP4 and QuickTime and ends with the type that a globs2 database gives for .m4v, or a wildcard if
// it gives none. videoTypesFrom reads the database it is handed, while videoTypes keeps its first
// result for the rest of the process.
TEST(VideoTypes, MovieTypesThenTheSystemsTypeForM4v) {
    auto dir = scratchDirectory("VideoTypes");
    // Two lines claim *.m4v, and the type with weight 50 must win over the one with 40. The stream
    // is a temporary, so the file is written and closed when the statement ends.
    std::ofstream(dir / "globs2") << "# comment\n"
                                  << "50:video/mp4:*.mp4\n"
                                  << "40:video/x-m4v-low:*.m4v\n"
                                  << "50:video/x-m4v:*.m4v\n"
                                  << "50:video/quicktime:*.mov\n";
    EXPECT_EQ(videoTypesFrom(dir / "globs2"),
              (std::vector<std::string>{"video/mp4", "video/quicktime", "video/x-m4v"}));

    // QuickTime is expected although this file doesn't name it: only the last entry depends on the
    // database.
    std::ofstream(dir / "no-m4v") << "50:video/mp4:*.mp4\n";
    EXPECT_EQ(videoTypesFrom(dir / "no-m4v"),
              (std::vector<std::string>{"video/mp4", "video/quicktime", "video/*"}));
    EXPECT_EQ(videoTypesFrom(dir / "missing").back(), "video/*");
}

TEST(VideoTypes, LowerCaseExtension) {
    EXPECT_EQ(lowerCaseExtension("/videos/Beach.MOV"), "mov");
    EXPECT_EQ(lowerCaseExtension("clip.Mp4"), "mp4");
    EXPECT_EQ(lowerCaseExtension("/videos/my trip.v2.M4V"), "m4v");
    EXPECT_EQ(lowerCaseExtension("/videos/raw"), "");
    EXPECT_EQ(lowerCaseExtension("/videos.d/raw"), "");
    EXPECT_EQ(lowerCaseExtension("ends with a dot."), "");
    // Only ASCII letters change; other bytes pass as they are.
    EXPECT_EQ(lowerCaseExtension("a.ÜBUNG"), "Übung");
}

TEST(VideoTypes, TheSystemListKeepsTheOrderAndIsBuiltOnce) {
    const std::vector<std::string> types = videoTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0], "video/mp4");
    EXPECT_EQ(types[1], "video/quicktime");
    // The third type differs between machines, so only its presence is checked.
    EXPECT_FALSE(types[2].empty());

    // The user's database now names another type for ".m4v": a second read would end
    // with it.
    const UserM4vType other("VideoTypesOnce", "video/x-other-m4v");
    EXPECT_EQ(videoTypes(), types);
}

TEST(VideoExtensions, LowerCaseMp4MovM4v) {
    EXPECT_EQ(videoExtensions(), (std::set<std::string>{"m4v", "mov", "mp4"}));
}

} // namespace
