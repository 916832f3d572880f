// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/file_descriptor.h"

#include <filesystem>
#include <optional>
#include <sys/types.h>

// A new, empty file that this run created: opened with O_CREAT | O_EXCL, so never over
// an existing file and never through a link at that name. The writer writes through its
// descriptor; on failure the file is removed by name only while that name still refers to
// it, so a run can never delete what it did not write.
//
// Or an unnamed one (O_TMPFILE): it has no name until its owner links one to it, and it
// vanishes with its descriptor, however the process ends.
class CreatedFile {
public:
    // Throws MediaError with the system's message, EEXIST when anything is at `path`.
    explicit CreatedFile(std::filesystem::path path, mode_t mode = defaultMode);
    // An unnamed file on the file system of `folder`, readable and writable; none when
    // the file system cannot make one or /proc cannot name it afterwards. Throws
    // MediaError for any other failure (no such folder, no permission, no space).
    static std::optional<CreatedFile> unnamedIn(const std::filesystem::path& folder,
                                                mode_t mode = defaultMode);

    int descriptor() const { return m_file.get(); }
    bool isNamed() const { return m_named; }
    // Its name; for an unnamed file, its /proc/self/fd link, which opens the same file.
    const std::filesystem::path& path() const { return m_path; }

    // Closes the descriptor; throws MediaError when the system reports a write error here.
    // An unnamed file is gone with it.
    void close();
    // Removes the file if its name still names it. Failures are ignored: there is nothing
    // left to protect.
    void remove();

    // Read and write for everyone the umask allows, as files are usually made.
    static constexpr mode_t defaultMode = 0666;

private:
    CreatedFile(std::filesystem::path path, FileDescriptor file);

    std::filesystem::path m_path;
    FileDescriptor m_file;
    bool m_named = true;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
