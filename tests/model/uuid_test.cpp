#include "model/uuid.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace {

TEST(Uuid, UpperCaseVersion4Text) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string text = Uuid().toString();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, TextRoundTrips) {
    Uuid id;
    EXPECT_EQ(Uuid::fromString(id.toString()), id);
    std::string lower = id.toString();
    for (char& c : lower)
        c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(Uuid::fromString(lower), id);
    for (const char* bad :
         {"", "not-a-uuid", "0123456789ABCDEF0123456789ABCDEF0123",
          "01234567-89AB-CDEF-0123-456789ABCDEG", "01234567-89AB-CDEF-0123+456789ABCDEF"})
        EXPECT_EQ(Uuid::fromString(bad), std::nullopt) << bad;
}

} // namespace
