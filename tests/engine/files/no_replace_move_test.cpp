// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/no_replace_move.h"

#include "platform/base/cancellation.h"
#include "support/file_systems.h"
#include "support/fixtures.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string stagedName = "plon-0F1E2D3C-4B5A-4697-8877-665544332211.mp4";

bool writeAll(int fd, const std::string& data) {
    for (size_t written = 0; written < data.size();) {
        const ssize_t count = ::write(fd, data.data() + written, data.size() - written);
        if (count < 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

// The source is a pipe on another file system than the destination folder, so that the
// test decides when the copy is half done: a stop requested then must end the copy at the
// next chunk, although the rest of the source follows and ends normally. The same where
// the copy is unnamed and where it has a name of its own.
TEST(HiddenCopy, AStopMidCopyAcrossFileSystemsCancelsAndLeavesNothing) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        const NamedFilesOnly namedOnly(named);
        const fs::path folder = scratchDirectory("HiddenCopy.Stopped");
        const InFlightJournal journal(scratchDirectory("HiddenCopy.StoppedJournal"));
        const fs::path other = folderOnAnotherFileSystem(folder);
        if (other.empty())
            GTEST_SKIP() << "no writable folder on another file system than " << folder
                         << " (tried the temporary directory, /dev/shm and /tmp)";
        const fs::path source = other / ("plontrim-copy-source-" + std::to_string(::getpid()));
        fs::remove(source);
        ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);

        std::stop_source stop;
        std::thread feeder([&] {
            const int fd = ::open(source.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            const std::string firstHalf(1 << 20, 'a');
            EXPECT_TRUE(writeAll(fd, firstHalf));
            while (sizeOfFileBeingWritten(folder, ".partial") < firstHalf.size())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stop.request_stop();
            // Less than a pipe holds, so this never waits for the reader.
            EXPECT_TRUE(writeAll(fd, std::string(4096, 'b')));
            ::close(fd);
        });
        EXPECT_THROW(HiddenCopy(source, stagedName, folder, journal, stop.get_token()),
                     CancellationError);
        feeder.join();

        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(sizeOfFileBeingWritten(folder, ".partial"), 0u);
        EXPECT_TRUE(fs::is_empty(journal.folder()));
        EXPECT_TRUE(fs::exists(source)); // the source is its owner's to remove
        fs::remove(source);
    }
}

TEST(HiddenCopy, CopiesEverythingAndIsGoneWhenDroppedUnlessMoved) {
    const fs::path source = scratchDirectory("HiddenCopy.Source") / "Clip.mp4";
    const std::string contents(3 << 20 | 5, 'c'); // more than one chunk, and a bit
    { std::ofstream(source, std::ios::binary) << contents; }
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        const NamedFilesOnly namedOnly(named);
        const fs::path folder = scratchDirectory("HiddenCopy.Copies");
        const InFlightJournal journal(scratchDirectory("HiddenCopy.CopiesJournal"));
        {
            const HiddenCopy copy(source, stagedName, folder, journal, {});
            EXPECT_EQ(copy.isNamed(), named);
            if (named) {
                // Hidden, named after the staged file, and recorded while it lasts.
                EXPECT_EQ(copy.path().parent_path(), fs::canonical(folder));
                EXPECT_TRUE(isPartialCopyName(copy.path().filename().string())) << copy.path();
                EXPECT_EQ(std::distance(fs::directory_iterator(journal.folder()), {}), 1);
            } else {
                EXPECT_TRUE(fs::is_empty(folder));
            }
            EXPECT_EQ(fs::file_size(copy.path()), contents.size());
            std::ifstream in(copy.path(), std::ios::binary);
            EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == contents);
        }
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_TRUE(fs::is_empty(journal.folder()));

        {
            HiddenCopy copy(source, stagedName, folder, journal, {});
            std::ofstream(folder / "Clip.mp4") << "old";
            EXPECT_EQ(copy.moveTo(folder / "Clip.mp4"), MoveOutcome::TargetExists);
            EXPECT_EQ(copy.moveTo(folder / "Clip 2.mp4"), MoveOutcome::Moved);
        }
        EXPECT_EQ(fs::file_size(folder / "Clip 2.mp4"), contents.size());
        EXPECT_EQ(fs::file_size(folder / "Clip.mp4"), 3u);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2);
        EXPECT_TRUE(fs::is_empty(journal.folder()));
    }
    EXPECT_TRUE(fs::exists(source));
}

} // namespace
