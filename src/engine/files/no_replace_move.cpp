#include "engine/files/no_replace_move.h"

#include "model/uuid.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& from, const fs::path& to, int error) {
    throw fs::filesystem_error(what, from, to, std::error_code(error, std::generic_category()));
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// A file descriptor closed on every path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a failing close (a delayed write error) is seen.
    int close() {
        int status = ::close(m_fd);
        m_fd = -1;
        return status;
    }

private:
    int m_fd;
};

// Hard link then unlink: never replaces, for file systems without RENAME_NOREPLACE.
MoveOutcome linkThenUnlink(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return MoveOutcome::TargetExists;
        fail("move without replacing", from, to, errno);
    }
    if (::unlink(from.c_str()) != 0) {
        int error = errno;
        ::unlink(to.c_str());
        fail("move without replacing", from, to, error);
    }
    return MoveOutcome::Moved;
}

void copyAll(int in, int out, const fs::path& source) {
    char buffer[1 << 16];
    for (;;) {
        ssize_t count = ::read(in, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail("copy", source, errno);
        }
        if (count == 0)
            return;
        for (ssize_t written = 0; written < count;) {
            ssize_t n = ::write(out, buffer + written, static_cast<size_t>(count - written));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail("copy", source, errno);
            }
            written += n;
        }
    }
}

} // namespace

MoveOutcome renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveOutcome::Moved;
    switch (errno) {
    case EEXIST:
        return MoveOutcome::TargetExists;
    case EINVAL:
    case ENOSYS:
    case ENOTSUP:
        // The file system cannot rename without replacing; a hard link can.
        return linkThenUnlink(from, to);
    default:
        fail("move without replacing", from, to, errno);
    }
}

HiddenCopy::HiddenCopy(const fs::path& source, const fs::path& folder) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        fail("copy", source, errno);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        fail("copy", source, errno);
    // Hidden, and unique to this copy.
    std::string name = ".";
    name += source.filename().string();
    name += "-";
    name += Uuid().toString();
    name += ".partial";
    const fs::path target = folder / name;
    FileDescriptor out(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
    if (out.get() < 0)
        fail("copy", source, target, errno);
    // From here on the destructor removes the partial copy on every failure.
    m_path = target;
    try {
        copyAll(in.get(), out.get(), source);
        if (::fsync(out.get()) != 0 || out.close() != 0)
            fail("copy", source, target, errno);
    } catch (...) {
        ::unlink(target.c_str());
        m_path.clear();
        throw;
    }
}

HiddenCopy::~HiddenCopy() {
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}
