// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/export_naming.h"

#include "support/clip_builder.h"
#include "support/test_names.h"

#include <gtest/gtest.h>

namespace {

// Checks the file name offered for an export and the texts that go with it. Each table row lists
// clip paths, which the parameterised test turns into clips in the same order before comparing the
// suggested name with the expected one. A separate test pins the extension list and the wording
// shown when clips do not match.
struct Suggestion {
    const char* what;
    std::vector<const char*> clips;
    const char* expected;
};

class ExportNaming : public ::testing::TestWithParam<Suggestion> {};

} // namespace

TEST_P(ExportNaming, SuggestsFromTheFirstClip) {
    std::vector<TrimClip> clips;
    // The same two keyframes serve for every clip, so the rows differ only in their paths and in
    // how many there are.
    for (const char* name : GetParam().clips)
        clips.push_back(clipWithKeyframeSeconds({0, 2}, name));
    EXPECT_EQ(suggestedExportName(clips), GetParam().expected);
}

// The first path gives both stem and extension, and the count picks the word: one clip is
// "Trimmed", two or more are "Joined". "/videos/A.MOV" with two more clips thus gives "A
// Joined.mov".
const Suggestion suggestions[] = {
    {"one mp4", {"/videos/clip.mp4"}, "clip Trimmed.mp4"},
    {"one upper case mov", {"/videos/Beach.MOV"}, "Beach Trimmed.mov"},
    {"three joined after a mov",
     {"/videos/A.MOV", "/videos/b.mp4", "/videos/c.mp4"},
     "A Joined.mov"},
    {"an m4v first gives mp4", {"/videos/holiday.m4v", "/videos/b.mov"}, "holiday Joined.mp4"},
    {"only the first clip counts", {"/videos/b.mp4", "/videos/A.MOV"}, "b Joined.mp4"},
    {"dots and mixed case", {"/videos/my trip.v2.mOv"}, "my trip.v2 Trimmed.mov"},
    {"a non ASCII stem", {"/videos/Übung.mp4"}, "Übung Trimmed.mp4"},
    {"no clips", {}, ""},
};
// The names come from the descriptions, so two rows must differ in their letters or digits:
// GoogleTest refuses duplicate names within a suite.
INSTANTIATE_TEST_SUITE_P(ExportNaming, ExportNaming, ::testing::ValuesIn(suggestions),
                         NameFromWhat());

TEST(ExportNaming, SavePanelTypesAndIncompatibilityDetail) {
    EXPECT_EQ(exportExtensions(), (std::vector<std::string>{"mov", "mp4"}));
    EXPECT_EQ(incompatibilityDetail({"Clip 2 has a different size."}),
              "Clip 2 has a different size.\n\nJoining anyway re-encodes the video and takes "
              "longer.");
    EXPECT_EQ(incompatibilityDetail({"one", "two"}),
              "one\ntwo\n\nJoining anyway re-encodes the video and takes longer.");
}
