#include "engine/files/no_replace_move.h"

#include "model/uuid.h"
#include "platform/base/cancellation.h"
#include "platform/base/file_descriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& from, const fs::path& to, int error) {
    throw fs::filesystem_error(what, from, to, std::error_code(error, std::generic_category()));
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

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

// Chunk by chunk, so that a stop request ends even the copy of a large file at once.
void copyAll(int in, int out, const fs::path& source, const std::stop_token& stop) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        throwIfCancelled(stop);
        ssize_t count = ::read(in, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail("copy", source, errno);
        }
        if (count == 0)
            return;
        for (ssize_t written = 0; written < count;) {
            ssize_t n = ::write(out, buffer.data() + written, static_cast<size_t>(count - written));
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

HiddenCopy::HiddenCopy(const fs::path& source, const fs::path& folder,
                       const std::stop_token& stop) {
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
    // A constructor that throws runs no destructor: the partial copy is removed here.
    try {
        copyAll(in.get(), out.get(), source, stop);
        if (::fsync(out.get()) != 0 || out.close() != 0)
            fail("copy", source, target, errno);
        // The flush of a large file takes a while: a stop meanwhile still cancels.
        throwIfCancelled(stop);
    } catch (...) {
        ::unlink(target.c_str());
        throw;
    }
    m_path = target;
}

HiddenCopy::~HiddenCopy() {
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}
