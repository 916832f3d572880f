// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/file_systems.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives tests control over which file system they write to, and a look at files still being
// written. Two paths count as being on different file systems when stat reports different device
// numbers, with 0 standing for a failed stat. The two classes are scope guards: what they set up,
// an environment variable or a mount, is undone by the destructor.
dev_t deviceOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

} // namespace

// The folder itself must exist, since a failed stat gives device 0 and the comparison then says
// nothing about it.
fs::path folderOnAnotherFileSystem(const fs::path& folder) {
    for (const fs::path& candidate :
         {fs::temp_directory_path(), fs::path("/dev/shm"), fs::path("/tmp")})
        if (fs::is_directory(candidate) && ::access(candidate.c_str(), W_OK) == 0 &&
            deviceOf(candidate) != deviceOf(folder))
            return candidate;
    return {};
}

NamedFilesOnly::NamedFilesOnly(bool on) : m_on(on) {
    if (m_on)
        ::setenv("PLONTRIM_TEST_NAMED_FILES", "1", 1);
}

// The variable is removed, not put back to an earlier value, so these guards are not meant to be
// nested.
NamedFilesOnly::~NamedFilesOnly() {
    if (m_on)
        ::unsetenv("PLONTRIM_TEST_NAMED_FILES");
}

uintmax_t sizeOfFileBeingWritten(const fs::path& folder, const std::string& suffix) {
    std::error_code error;
    // The links in /proc show resolved paths, so a folder reached through a symlink would not
    // match without canonical, which throws if the folder does not exist.
    const std::string unnamed = fs::canonical(folder).string() + "/#";
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(unnamed, 0) == 0) {
            struct stat info {};
            // stat on the /proc entry reaches the open file itself, although the path in the link
            // names nothing on disk.
            if (::stat(entry.path().c_str(), &info) == 0)
                return static_cast<uintmax_t>(info.st_size);
        }
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.ends_with(suffix))
            return entry.file_size();
    }
    return 0;
}

std::optional<TestTmpfs> TestTmpfs::mount(const fs::path& folder, std::string& whyNot) {
    fs::create_directories(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256m,mode=0755") !=
        0) {
        whyNot = "cannot mount a tmpfs on " + folder.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return TestTmpfs(folder);
}

TestTmpfs::~TestTmpfs() {
    // A moved-from object has an empty folder, so the mount is undone once. MNT_DETACH lets the
    // unmount go through even while files there are open.
    if (!m_folder.empty())
        ::umount2(m_folder.c_str(), MNT_DETACH);
}
