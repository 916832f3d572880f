#include "tool/tool_descriptor.h"

#include "model/video_types.h"
#include "support/user_mime_types.h"

#include <gtest/gtest.h>

TEST(ToolDescriptor, TextsAndSize) {
    EXPECT_EQ(ToolDescriptor::name, "PlonTrim");
    EXPECT_EQ(ToolDescriptor::tagline, "Quick trims and joins.");
    EXPECT_EQ(ToolDescriptor::entryHeadline, "Make the cut.");
    EXPECT_EQ(ToolDescriptor::entryDetail, "Trim a video or join up to three clips.");
    EXPECT_FALSE(ToolDescriptor::showsToolbarOpen);
    EXPECT_EQ(ToolDescriptor::openTitle, "Open Videos…");
    EXPECT_EQ(ToolDescriptor::windowSize, QSizeF(940, 690));
    // The title draws the last four letters in the accent colour.
    ASSERT_EQ(ToolDescriptor::name.size(), 8);
    EXPECT_EQ(ToolDescriptor::name.mid(4), "Trim");
}

TEST(ToolDescriptor, TypesAreTheVideoTypesTakenOnce) {
    const std::vector<std::string> types = ToolDescriptor::types();
    EXPECT_EQ(types, videoTypes());
    // Another type for ".m4v" in the user's database changes nothing once taken.
    const UserM4vType other("ToolDescriptorTypes", "video/x-other-m4v");
    EXPECT_EQ(ToolDescriptor::types(), types);
}
