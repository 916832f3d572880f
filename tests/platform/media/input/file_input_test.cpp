// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/input/file_input.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avio.h>
}

namespace {

std::string readAt(FileInput& input, int64_t offset, int size) {
    AVIOContext* io = input.context();
    EXPECT_EQ(avio_seek(io, offset, SEEK_SET), offset);
    std::string bytes(static_cast<size_t>(size), '?');
    int got = avio_read(io, reinterpret_cast<unsigned char*>(bytes.data()), size);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

} // namespace

TEST(FileInput, ReadsWhereItIsSoughtAndLeavesSkippedRangesUnread) {
    const auto folder = scratchDirectory("FileInput.Reads");
    std::ofstream(folder / "data.bin", std::ios::binary) << "0123456789abcdefghij";
    FileInput input(folder / "data.bin");
    input.context()->direct = 1; // each read goes to the file input as asked
    EXPECT_EQ(readAt(input, 10, 4), "abcd");
    EXPECT_EQ(avio_size(input.context()), 20);

    EXPECT_EQ(input.bytesRead(), 4);

    input.skipContentsOf({{4, 4}, {12, 8}});
    // Wholly inside: neither read nor written, the bytes at hand stay as they were.
    EXPECT_EQ(readAt(input, 4, 4), "????");
    EXPECT_EQ(input.bytesRead(), 4);
    EXPECT_EQ(readAt(input, 2, 4), "2345");    // reaching outside: read
    EXPECT_EQ(readAt(input, 14, 6), "??????"); // inside the second range
    EXPECT_EQ(input.bytesRead(), 8);
    input.skipContentsOf({});
    EXPECT_EQ(readAt(input, 4, 4), "4567");
    EXPECT_EQ(readAt(input, 18, 8), "ij"); // the end of the file
}

TEST(FileInput, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const auto folder = scratchDirectory("FileInput.Refuses");
    ASSERT_EQ(::mkfifo((folder / "pipe.mp4").c_str(), 0600), 0);
    try {
        FileInput input(folder / "pipe.mp4");
        FAIL() << "a named pipe was opened";
    } catch (const MediaError& error) {
        EXPECT_STREQ(error.what(), "This is a folder, a pipe or a device, not a file.");
    }
    EXPECT_THROW(FileInput{folder}, MediaError);
    EXPECT_THROW(FileInput{folder / "missing.mp4"}, MediaError);
}
