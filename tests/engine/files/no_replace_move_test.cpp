#include "engine/files/no_replace_move.h"

#include "platform/base/cancellation.h"
#include "support/file_systems.h"
#include "support/fixtures.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bytes in the copy being made in `folder` so far; 0 while there is none.
uintmax_t partialCopySize(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".partial")
            return entry.file_size();
    return 0;
}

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
// next chunk, although the rest of the source follows and ends normally.
TEST(HiddenCopy, AStopMidCopyAcrossFileSystemsCancelsAndLeavesNothing) {
    const fs::path folder = scratchDirectory("HiddenCopy.Stopped");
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
        while (partialCopySize(folder) < firstHalf.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop.request_stop();
        // Less than a pipe holds, so this never waits for the reader.
        EXPECT_TRUE(writeAll(fd, std::string(4096, 'b')));
        ::close(fd);
    });
    EXPECT_THROW(HiddenCopy(source, folder, stop.get_token()), CancellationError);
    feeder.join();

    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::exists(source)); // the source is its owner's to remove
    fs::remove(source);
}

TEST(HiddenCopy, CopiesEverythingUnderAHiddenNameAndRemovesItWhenDropped) {
    const fs::path folder = scratchDirectory("HiddenCopy.Copies");
    const fs::path source = scratchDirectory("HiddenCopy.Source") / "Clip.mp4";
    const std::string contents(3 << 20 | 5, 'c'); // more than one chunk, and a bit
    { std::ofstream(source, std::ios::binary) << contents; }
    fs::path copied;
    {
        const HiddenCopy copy(source, folder, {});
        copied = copy.path();
        EXPECT_EQ(copied.parent_path(), folder);
        EXPECT_EQ(copied.filename().string().front(), '.');
        EXPECT_EQ(fs::file_size(copied), contents.size());
        std::ifstream in(copied, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == contents);
    }
    EXPECT_FALSE(fs::exists(copied));
    EXPECT_TRUE(fs::exists(source));
}

} // namespace
