// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// A writable folder on another file system than `folder` (the temporary directory,
// /dev/shm or /tmp, the first that is), or an empty path when there is none.
std::filesystem::path folderOnAnotherFileSystem(const std::filesystem::path& folder);

// While it lives, exports take the way of file systems that cannot make unnamed files:
// named staged files and copies, recorded in the journal (PLONTRIM_TEST_NAMED_FILES).
// With `on` false it changes nothing.
class NamedFilesOnly {
public:
    explicit NamedFilesOnly(bool on = true);
    ~NamedFilesOnly();
    NamedFilesOnly(const NamedFilesOnly&) = delete;
    NamedFilesOnly& operator=(const NamedFilesOnly&) = delete;

private:
    bool m_on;
};

// The bytes of the unnamed file this process has open in `folder` (its /proc link reads
// "FOLDER/#INODE (deleted)"), or of a named file there ending in `suffix`; 0 when there is
// neither.
uintmax_t sizeOfFileBeingWritten(const std::filesystem::path& folder, const std::string& suffix);

// A small tmpfs mounted on an empty folder for one test, unmounted again with the object:
// another file system to export to. Mounting takes privileges a test may not have.
class TestTmpfs {
public:
    // None, with the system's reason in `whyNot`, when the mount is refused.
    static std::optional<TestTmpfs> mount(const std::filesystem::path& folder, std::string& whyNot);
    TestTmpfs(TestTmpfs&& other) noexcept : m_folder(std::move(other.m_folder)) {
        other.m_folder.clear();
    }
    TestTmpfs& operator=(TestTmpfs&&) = delete;
    TestTmpfs(const TestTmpfs&) = delete;
    TestTmpfs& operator=(const TestTmpfs&) = delete;
    ~TestTmpfs();

    const std::filesystem::path& folder() const { return m_folder; }

private:
    explicit TestTmpfs(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    std::filesystem::path m_folder;
};
