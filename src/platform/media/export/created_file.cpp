#include "platform/media/export/created_file.h"

#include "platform/media/av/av_handles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

// Only an export's output is made this way; its staged name would tell a person nothing.
CreatedFile::CreatedFile(std::filesystem::path path) : m_path(std::move(path)) {
    m_file = FileDescriptor(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                   S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH));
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

void CreatedFile::close() {
    if (m_file.isOpen() && m_file.close() != 0)
        throw MediaError(outputFileContext, AVERROR(errno));
}

void CreatedFile::remove() {
    struct stat now {};
    if (::lstat(m_path.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode)
        ::unlink(m_path.c_str());
}
