// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/no_replace_move.h"

#include "model/uuid.h"
#include "platform/base/cancellation.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/test_pause.h"
#include "platform/media/av/media_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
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
        pauseHereIfTestAsks("copying");
    }
}

// The system's error of a failure that MediaError carries as FFmpeg's code for it.
int systemErrorOf(const MediaError& error) {
    return error.code() < 0 ? -error.code() : EIO;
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

MoveOutcome linkWithoutReplacing(const CreatedFile& file, const fs::path& to) {
    if (::linkat(AT_FDCWD, file.path().c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return MoveOutcome::Moved;
    if (errno == EEXIST)
        return MoveOutcome::TargetExists;
    fail("move without replacing", file.path(), to, errno);
}

std::optional<CreatedFile> unnamedFileIn(const fs::path& folder, mode_t mode) {
    const char* named = std::getenv("PLONTRIM_TEST_NAMED_FILES");
    if (named != nullptr && named[0] != '\0')
        return std::nullopt;
    return CreatedFile::unnamedIn(folder, mode);
}

HiddenCopy::HiddenCopy(const fs::path& source, const std::string& stagedName,
                       const fs::path& folder, const InFlightJournal& journal,
                       const std::stop_token& stop) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        fail("copy", source, errno);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        fail("copy", source, errno);
    const mode_t mode = info.st_mode & 07777;
    try {
        m_file = unnamedFileIn(folder, mode);
        if (!m_file) {
            // Hidden, unique to this copy, and recorded before it exists, so that a kill
            // at any moment leaves it to the next start's clean-up.
            std::error_code error;
            const fs::path canonical =
                fs::canonical(folder.empty() ? fs::path(".") : folder, error);
            if (error)
                fail("copy", source, folder, error.value());
            const fs::path target =
                canonical / ("." + stagedName + "-" + Uuid().toString() + ".partial");
            m_entry = journal.record(target);
            m_file.emplace(target, mode);
            // Held while the copy lasts: the clean-up leaves a locked file alone.
            ::flock(m_file->descriptor(), LOCK_EX | LOCK_NB);
        }
    } catch (const MediaError& error) {
        fail("copy", source, folder, systemErrorOf(error));
    }
    // A constructor that throws runs no destructor: a named partial copy is removed here.
    try {
        copyAll(in.get(), m_file->descriptor(), source, stop);
        if (::fsync(m_file->descriptor()) != 0)
            fail("copy", source, m_file->path(), errno);
        // The flush of a large file takes a while: a stop meanwhile still cancels.
        throwIfCancelled(stop);
    } catch (...) {
        m_file->remove();
        throw;
    }
    pauseHereIfTestAsks("copied");
}

HiddenCopy::~HiddenCopy() {
    if (!m_moved && m_file)
        m_file->remove();
}

MoveOutcome HiddenCopy::moveTo(const fs::path& target) {
    const MoveOutcome outcome = m_file->isNamed() ? renameWithoutReplacing(m_file->path(), target)
                                                  : linkWithoutReplacing(*m_file, target);
    if (outcome == MoveOutcome::Moved)
        m_moved = true;
    return outcome;
}
