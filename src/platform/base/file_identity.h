// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>
#include <time.h>

// What tells one version of a file from another without reading it: the same file (device
// and inode) with the same size and the same modification and status-change times.
// Writing to a file or replacing it changes at least one of them.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& other) const;
};

// The identity of the open file behind `fd`; none when it cannot be read.
std::optional<FileIdentity> identityOfDescriptor(int fd);
// The identity of the file `url` names now (links followed, as opening does); none when
// there is no such file.
std::optional<FileIdentity> identityOfFile(const std::filesystem::path& url);
