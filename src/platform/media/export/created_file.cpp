// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/created_file.h"

#include "platform/media/av/av_handles.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

// Only an export's output is made this way; its staged name would tell a person nothing.
CreatedFile::CreatedFile(std::filesystem::path path, mode_t mode) : m_path(std::move(path)) {
    m_file = FileDescriptor(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!m_file.isOpen())
        throw MediaError(outputFileContext, AVERROR(errno));
    struct stat info {};
    if (::fstat(m_file.get(), &info) != 0) {
        const int error = errno;
        ::unlink(m_path.c_str());
        throw MediaError(outputFileContext, AVERROR(error));
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
}

CreatedFile::CreatedFile(std::filesystem::path path, FileDescriptor file)
    : m_path(std::move(path)), m_file(std::move(file)), m_named(false) {}

std::optional<CreatedFile> CreatedFile::unnamedIn(const std::filesystem::path& folder,
                                                  mode_t mode) {
    // Read as well as write: a copy elsewhere reads it back through the same descriptor.
    FileDescriptor file(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, mode));
    if (!file.isOpen()) {
        switch (errno) {
        case EOPNOTSUPP: // the file system has no unnamed files (FUSE, network, older ones)
        case EISDIR:     // a kernel older than O_TMPFILE takes it for O_DIRECTORY
        case EINVAL:
        case ENOSYS:
            return std::nullopt;
        default:
            throw MediaError(outputFileContext, AVERROR(errno));
        }
    }
    // Linking a name to it goes through its /proc link; without /proc it could never be
    // given one.
    std::filesystem::path link = "/proc/self/fd/" + std::to_string(file.get());
    if (::access(link.c_str(), F_OK) != 0)
        return std::nullopt;
    return CreatedFile(std::move(link), std::move(file));
}

void CreatedFile::close() {
    if (m_file.isOpen() && m_file.close() != 0)
        throw MediaError(outputFileContext, AVERROR(errno));
}

void CreatedFile::remove() {
    if (!m_named)
        return;
    struct stat now {};
    if (::lstat(m_path.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode)
        ::unlink(m_path.c_str());
}
