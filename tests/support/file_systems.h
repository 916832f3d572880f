#pragma once

#include <cstdint>
#include <filesystem>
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
