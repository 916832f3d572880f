// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

// A test name made from a row's description, so that CTest names stay the same from build
// to build and can be picked with -R: "a tie goes to the earlier keyframe" becomes
// "ATieGoesToTheEarlierKeyframe". Letters and digits are kept, every other byte starts a
// new word.
inline std::string testNameFrom(std::string_view description) {
    std::string name;
    bool wordStart = true;
    for (const char c : description) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte) || byte >= 0x80) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
        wordStart = false;
    }
    return name;
}

// The name generator of a value-parameterised suite whose rows describe themselves in
// a `what` field.
struct NameFromWhat {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return testNameFrom(info.param.what);
    }
};
