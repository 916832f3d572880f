// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/export_name.h"

#include "support/test_names.h"

#include <gtest/gtest.h>

namespace {

// Checks the file name suggested for an export: the first clip's stem, then "Trimmed" for one clip
// or "Joined" for several, then .mov or .mp4. Names too long for the file system lose the end of
// their stem, cut between whole characters. Each row of the table runs as its own test, and this
// helper builds the long stems.
std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// firstClip is a full path, while expected is a bare file name without the folder.
struct Suggestion {
    const char* what;
    std::string firstClip;
    size_t clipCount;
    std::string expected;
};

class SuggestedExportFileName : public ::testing::TestWithParam<Suggestion> {};

} // namespace

TEST_P(SuggestedExportFileName, NamesAndFitsTheFileSystem) {
    const Suggestion& row = GetParam();
    const std::string name = suggestedExportFileName(row.firstClip, row.clipCount);
    EXPECT_EQ(name, row.expected);
    // size() counts bytes, not characters: 121 "é" and one "a" take 243 bytes, and with the 12 of
    // " Trimmed.mp4" reach 255.
    EXPECT_LE(name.size(), maximumFileNameBytes);
}

// The room for the stem depends on the suffix: " Joined.mov" is 11 bytes, one less than "
// Trimmed.mp4", so a joined stem may keep 244 bytes.
const Suggestion suggestions[] = {
    {"one mp4", "/videos/clip.mp4", 1, "clip Trimmed.mp4"},
    {"a mov in any case", "/videos/Beach.MoV", 1, "Beach Trimmed.mov"},
    {"joined clips", "/videos/A.MOV", 3, "A Joined.mov"},
    {"an m4v gives mp4", "/videos/holiday.m4v", 2, "holiday Joined.mp4"},
    {"no extension gives mp4", "/videos/raw", 1, "raw Trimmed.mp4"},
    {"only the last dot starts the extension", "/videos/my trip.v2.mov", 1,
     "my trip.v2 Trimmed.mov"},
    // " Trimmed.mp4" is 12 bytes: a 243-byte stem fills the 255 exactly.
    {"a stem that just fits", "/v/" + repeated("a", 243) + ".mp4", 1,
     repeated("a", 243) + " Trimmed.mp4"},
    {"a 247 character stem is shortened", "/v/" + repeated("a", 247) + ".mp4", 1,
     repeated("a", 243) + " Trimmed.mp4"},
    {"a long stem joined", "/v/" + repeated("b", 300) + ".MOV", 2,
     repeated("b", 244) + " Joined.mov"},
    // 243 bytes of room hold 121 two-byte characters, not 121 and a half.
    {"two byte characters are not cut", "/v/" + repeated("é", 130) + ".mp4", 1,
     repeated("é", 121) + " Trimmed.mp4"},
    // 243 = 60 * 4 + 3: the 61st four-byte character does not fit.
    {"four byte characters are not cut", "/v/" + repeated("😀", 70) + ".mp4", 1,
     repeated("😀", 60) + " Trimmed.mp4"},
    {"a character ending exactly at the limit stays", "/v/" + repeated("é", 121) + "a" + "éé.mp4",
     1, repeated("é", 121) + "a" + " Trimmed.mp4"},
};
INSTANTIATE_TEST_SUITE_P(ExportName, SuggestedExportFileName, ::testing::ValuesIn(suggestions),
                         NameFromWhat());
