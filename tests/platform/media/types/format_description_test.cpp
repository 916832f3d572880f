// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/types/format_description.h"

#include <gtest/gtest.h>

namespace {

// Baseline that the comparison test varies one field at a time. Every call builds a fresh value,
// so editing one result leaves the others as they were.
FormatDescriptionContent avc() {
    FormatDescriptionContent content;
    content.mediaType = MediaType::Video;
    content.mediaSubtype = fourCharCode("avc1");
    content.configuration = {1, 0x64, 0, 0x1f};
    content.width = 1920;
    content.height = 1080;
    return content;
}

TEST(CMFormatDescription, ComparedByContentNotIdentity) {
    CMFormatDescription a(avc()), b(avc());
    EXPECT_EQ(a, b);
    CMFormatDescription copy = a;
    EXPECT_EQ(copy, a);

    FormatDescriptionContent otherConfig = avc();
    otherConfig.configuration.back() = 0x28; // another level in the avcC record
    EXPECT_NE(CMFormatDescription(otherConfig), a);
    FormatDescriptionContent otherSize = avc();
    // Width and configuration still match here, so the height alone has to make the two unequal.
    otherSize.height = 1088;
    EXPECT_NE(CMFormatDescription(otherSize), a);
}

TEST(CMFormatDescription, MediaSubtypeAsFourCharCode) {
    CMFormatDescription a(avc());
    // The first character takes the highest byte: 'a' 0x61, 'v' 0x76, 'c' 0x63, '1' 0x31.
    EXPECT_EQ(a.mediaSubtype(), 0x61766331u);
    EXPECT_EQ(fourCharCodeText(a.mediaSubtype()), "avc1");
    EXPECT_EQ(fourCharCodeText(fourCharCode("hvc1")), "hvc1");
    // Zero bytes come out as dots, which keeps the text four characters long.
    EXPECT_EQ(fourCharCodeText(0), "....");
}

} // namespace
