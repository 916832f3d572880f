#pragma once

#include "platform/base/file_descriptor.h"

#include <filesystem>
#include <sys/types.h>

// A new, empty file that this run created: opened with O_CREAT | O_EXCL, so never over
// an existing file and never through a link at that name. The writer writes through its
// descriptor; on failure the file is removed by name only while that name still refers to
// it, so a run can never delete what it did not write.
class CreatedFile {
public:
    // Throws MediaError with the system's message, EEXIST when anything is at `path`.
    explicit CreatedFile(std::filesystem::path path);

    int descriptor() const { return m_file.get(); }
    const std::filesystem::path& path() const { return m_path; }

    // Closes the descriptor; throws MediaError when the system reports a write error here.
    void close();
    // Removes the file if its name still names it. Failures are ignored: there is nothing
    // left to protect.
    void remove();

private:
    std::filesystem::path m_path;
    FileDescriptor m_file;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
