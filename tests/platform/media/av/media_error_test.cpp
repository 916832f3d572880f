// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/media_error.h"

#include <cerrno>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

// Checks the text and code of media errors. Each row is tried bare, with a file name in front, and
// thrown by checkAv with a description of the action; the sentence must be the same each time,
// after the prefix and a colon.
TEST(MediaError, CommonCodesReadAsSentencesAndTheRestInTheLibrarysWords) {
    struct Case {
        int code;
        const char* sentence;
    };
    const Case cases[] = {
        {AVERROR_INVALIDDATA, "The file is damaged or isn’t a video that can be read."},
        {AVERROR_EOF, "The file ends sooner than it should: it may be incomplete."},
        {AVERROR(ENOENT), "The file isn’t there: it may have been moved, renamed or deleted."},
        {AVERROR(EACCES), "You don’t have permission to open or change this file."},
        {AVERROR(EPERM), "You don’t have permission to open or change this file."},
        {AVERROR(ENOSPC), "There isn’t enough space left on the disk."},
        {AVERROR(EROFS), "The disk is read-only: nothing can be written to it."},
        {AVERROR(ENOMEM), "There isn’t enough memory to go on."},
        // No sentence of ours fits: the library's own words.
        {AVERROR_DECODER_NOT_FOUND, "Decoder not found"},
        {AVERROR(EIO), "Input/output error"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(MediaError(c.code).what(), c.sentence);
        // The number survives the translation into words, so EACCES and EPERM can still be told
        // apart though they share a sentence.
        EXPECT_EQ(MediaError(c.code).code(), c.code);
        EXPECT_EQ(MediaError("clip.mp4", c.code).what(), std::string("clip.mp4: ") + c.sentence);
        try {
            // The codes in the table are negative, which checkAv must turn into an exception;
            // returning counts as a failure.
            checkAv(c.code, "Couldn’t render a frame");
            ADD_FAILURE() << "passed " << c.sentence;
        } catch (const MediaError& error) {
            EXPECT_EQ(error.what(), std::string("Couldn’t render a frame: ") + c.sentence);
        }
    }
    // A result that is not an error, here 7, is handed back unchanged.
    EXPECT_EQ(checkAv(7, "never thrown"), 7);

    // Naming the file afterwards changes the text only: the code stays ENOENT's.
    const MediaError named = MediaError(AVERROR(ENOENT)).inFile("b.mov");
    EXPECT_STREQ(named.what(),
                 "b.mov: The file isn’t there: it may have been moved, renamed or deleted.");
    EXPECT_EQ(named.code(), AVERROR(ENOENT));
}
