// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/uuid.h"

#include <gtest/gtest.h>
#include <set>
#include <string_view>

namespace {

// Whether text has the form, where 'h' stands for an upper-case hexadecimal digit, 'v' for
// the variant digit 8, 9, A or B, and any other character for itself.
bool hasForm(std::string_view text, std::string_view form) {
    // The lengths must agree before the loop, which walks form but indexes text with the same i: a
    // shorter text would be read past its end.
    if (text.size() != form.size())
        return false;
    for (size_t i = 0; i < form.size(); ++i) {
        // Each form character becomes the set allowed at its place. A '-' or '4' yields a
        // one-character set through substr, so the same lookup serves all three cases.
        const std::string_view allowed = form[i] == 'h'   ? "0123456789ABCDEF"
                                         : form[i] == 'v' ? "89AB"
                                                          : form.substr(i, 1);
        if (allowed.find(text[i]) == std::string_view::npos)
            return false;
    }
    return true;
}

TEST(Uuid, UpperCaseVersion4Text) {
    const std::string_view form = "hhhhhhhh-hhhh-4hhh-vhhh-hhhhhhhhhhhh";
    // Near misses show that hasForm can fail at all: a first group of 12 digits, version C,
    // lower-case letters, variant C and a last group of 11 digits.
    for (const char* wrong :
         {"0123456789AB-CDEF-4012-8345-6789ABCDEF01", "01234567-89AB-CDEF-8012-3456789ABCDE",
          "01234567-89ab-4def-8012-3456789abcde", "01234567-89AB-4DEF-C012-3456789ABCDE",
          "01234567-89AB-4DEF-8012-3456789ABCD"})
        EXPECT_FALSE(hasForm(wrong, form)) << wrong;
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string text = Uuid().toString();
        EXPECT_TRUE(hasForm(text, form)) << text;
        seen.insert(text);
    }
    // A repeated identifier would leave the set smaller than the 200 rounds.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, TextRoundTrips) {
    Uuid id;
    EXPECT_EQ(Uuid::fromString(id.toString()), id);
    std::string lower = id.toString();
    for (char& c : lower)
        c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(Uuid::fromString(lower), id);
    // The last three have the full 36 characters and must fail by content: no hyphens, a G as the
    // last digit, a plus for the fourth hyphen.
    for (const char* bad :
         {"", "not-a-uuid", "0123456789ABCDEF0123456789ABCDEF0123",
          "01234567-89AB-CDEF-0123-456789ABCDEG", "01234567-89AB-CDEF-0123+456789ABCDEF"})
        EXPECT_EQ(Uuid::fromString(bad), std::nullopt) << bad;
}

} // namespace
