// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/clip_json.h"

#include <gtest/gtest.h>

// Calls the tool's text functions directly, with no process or file involved. Bytes that aren't
// UTF-8 are replaced so that the JSON stays valid, and a failure record then adds the original
// bytes in hex so that the name can still be recovered.
TEST(ClipJson, InvalidUtf8BecomesReplacementCharacters) {
    // The three UTF-8 bytes of U+FFFD.
    const std::string fffd = "\xef\xbf\xbd";
    struct Case {
        std::string text;
        std::string valid;
    };
    // Some literals are split in two because a hex escape takes in any hex digits that follow it:
    // the b after \xff would become part of the escape.
    const Case cases[] = {
        {"plain.mp4", "plain.mp4"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac"},
        {"a\xff"
         "b",
         "a" + fffd + "b"},
        {"\x80\x80", fffd + fffd}, // lone continuation bytes
        {"x\xe2\x82", "x" + fffd}, // cut short: one for the whole start
        {"\xe2\x82"
         "a",
         fffd + "a"},
        {"\xc0\xaf", fffd + fffd},                       // overlong form
        {"\xe0\x80\xaf", fffd + fffd + fffd},            // overlong form
        {"\xed\xa0\x80", fffd + fffd + fffd},            // a surrogate
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd}, // past U+10FFFF
        {"\xf0\x9f\x8e", fffd},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withValidUtf8(c.text), c.valid) << c.valid;
    // The bad byte is replaced, and the quote and newline become two-character escapes.
    EXPECT_EQ(jsonString("a\xff\"\n"), "\"a" + fffd + "\\\"\\n\"");
}

// The path goes in front unless the message already holds the file's name as a whole word:
// "clip.avi" is found, but "a.mp4" inside "data.mp4" doesn't count.
TEST(ClipJson, AFailureLineNamesTheFileOnce) {
    struct Case {
        const char* file;
        const char* message;
        const char* line;
    };
    const Case cases[] = {
        {"/v/text.mp4", "The file is damaged or isn’t a video that can be read.",
         "/v/text.mp4: The file is damaged or isn’t a video that can be read."},
        {"/v/clip.avi", "Unsupported file: clip.avi. Choose MP4, MOV, or M4V.",
         "Unsupported file: clip.avi. Choose MP4, MOV, or M4V."},
        {"a.mp4", "a.mp4 contains no readable video.", "a.mp4 contains no readable video."},
        // Inside another name it is not this file's.
        {"a.mp4", "data.mp4 contains no readable video.",
         "a.mp4: data.mp4 contains no readable video."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureLine(c.file, c.message), c.line);
}

TEST(ClipJson, AFailureRecordGivesTheExactBytesOnlyWhenTheNameIsNotUtf8) {
    EXPECT_EQ(failureJson("/v/caf\xc3\xa9.mp4", "no"),
              "{\"url\":\"/v/caf\xc3\xa9.mp4\",\"error\":\"no\"}");
    EXPECT_EQ(
        failureJson("/v/\xff.mp4", "no"),
        "{\"url\":\"/v/\xef\xbf\xbd.mp4\",\"urlBytes\":\"2f762fff2e6d7034\",\"error\":\"no\"}");
}
