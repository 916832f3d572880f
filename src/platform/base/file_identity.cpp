// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/file_identity.h"

#include <sys/stat.h>

namespace {

// Reduces a stat result to the fields that identify a file's version, and compares them. Both
// lookups go through this function, so an identity taken from an open descriptor can be compared
// with one taken later from a path.
FileIdentity identityFrom(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// timespec is a C struct without operator==, and the nanoseconds tell apart changes within the
// same second.
bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

std::optional<FileIdentity> identityOfDescriptor(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return identityFrom(info);
}

std::optional<FileIdentity> identityOfFile(const std::filesystem::path& url) {
    struct stat info {};
    if (::stat(url.c_str(), &info) != 0)
        return std::nullopt;
    return identityFrom(info);
}
