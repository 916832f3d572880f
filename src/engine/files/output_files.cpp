// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/output_files.h"
#include "model/translatable.h"

#include "engine/files/no_replace_move.h"
#include "engine/files/tool_error.h"
#include "model/uuid.h"
#include "platform/base/cancellation.h"
#include "platform/base/test_pause.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int lastAttempt = 10000;

// The extension as spelled, without its dot; empty for "name" and "name.".
std::string extensionOf(const fs::path& path) {
    std::string extension = path.extension().string();
    return extension.size() > 1 ? extension.substr(1) : std::string();
}

std::string stemOf(const fs::path& path) {
    std::string name = path.filename().string();
    std::string extension = extensionOf(path);
    if (!extension.empty())
        return name.substr(0, name.size() - extension.size() - 1);
    if (!name.empty() && name.back() == '.' && name != "." && name != "..")
        return name.substr(0, name.size() - 1);
    return name;
}

fs::path candidate(const fs::path& folder, const std::string& stem, const std::string& extension,
                   int attempt) {
    std::string name = stem;
    if (attempt > 1) {
        name += ' ';
        name += std::to_string(attempt);
    }
    if (!extension.empty()) {
        name += '.';
        name += extension;
    }
    return folder / name;
}

// Makes a rename into the folder durable; a failure here loses nothing, so it is ignored.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The folder's own name, for messages: never the whole path.
std::string folderName(const fs::path& folder) {
    std::error_code ignored;
    fs::path absolute = fs::absolute(folder, ignored).lexically_normal();
    if (!absolute.has_filename())
        absolute = absolute.parent_path();
    return absolute.has_filename() ? absolute.filename().string() : absolute.string();
}

ToolError folderError(const fs::path& folder, int error) {
    return ToolError("Can’t save in the folder “" + folderName(folder) +
                     "”: " + std::generic_category().message(error) + ".");
}

} // namespace

fs::path stagedFile(const fs::path& destination) {
    std::string name = "plon-";
    name += Uuid().toString();
    const std::string extension = extensionOf(destination);
    if (!extension.empty()) {
        name += '.';
        name += extension;
    }
    return fs::temp_directory_path() / name;
}

void checkDestinationFolder(const fs::path& destination) {
    const fs::path folder =
        destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    int error = 0;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        error = errno;
    else if (!S_ISDIR(info.st_mode))
        error = ENOTDIR;
    // Writing and searching the folder is what creating a file in it takes; the effective
    // ids decide, as they do for the rename itself.
    else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        error = errno;
    if (error != 0)
        throw folderError(folder, error);
}

StagedOutput::StagedOutput(const fs::path& destination, const fs::path& folder,
                           const InFlightJournal& journal)
    : m_name(stagedFile(destination).filename().string()), m_journal(journal) {
    m_file = unnamedFileIn(folder);
    if (m_file)
        return;
    // Recorded by its full path, without links, before it exists: a kill at any moment
    // after leaves a record to clean up by.
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    const fs::path named = (error ? folder : canonical) / m_name;
    m_entry = m_journal.record(named);
    m_file.emplace(named);
    // Held until the file is gone: the clean-up of a later start leaves a locked file alone.
    // A second descriptor keeps it when the writer's is closed.
    ::flock(m_file->descriptor(), LOCK_EX | LOCK_NB);
    m_lock = FileDescriptor(::fcntl(m_file->descriptor(), F_DUPFD_CLOEXEC, 0));
}

StagedOutput::~StagedOutput() {
    if (!m_moved)
        m_file->remove();
}

void StagedOutput::finishWriting() {
    if (m_file->isNamed())
        m_file->close();
}

MoveOutcome StagedOutput::moveTo(const fs::path& target) {
    const MoveOutcome outcome = m_file->isNamed() ? renameWithoutReplacing(m_file->path(), target)
                                                  : linkWithoutReplacing(*m_file, target);
    if (outcome == MoveOutcome::Moved)
        m_moved = true;
    return outcome;
}

void StagedOutput::discard() {
    m_file->remove();
    if (!m_file->isNamed()) {
        try {
            m_file->close();
        } catch (const std::exception&) {
            // Its copy is installed already; the unnamed original is gone either way.
        }
    }
}

fs::path installOutput(StagedOutput& staged, const fs::path& destination,
                       const std::stop_token& stop) {
    const fs::path folder = destination.parent_path();
    const fs::path folderOrCurrent = folder.empty() ? fs::path(".") : folder;
    const std::string stem = stemOf(destination);
    const std::string extension = extensionOf(destination);
    throwIfCancelled(stop);
    checkDestinationFolder(destination);
    pauseHereIfTestAsks("installing");

    // Across file systems the staged file is first copied beside the destination; the
    // copy is then moved like the staged file would be, and removed on every failure.
    std::unique_ptr<HiddenCopy> copy;
    for (int attempt = 1;; ++attempt) {
        const fs::path target = candidate(folder, stem, extension, attempt);
        MoveOutcome outcome;
        try {
            outcome = copy ? copy->moveTo(target) : staged.moveTo(target);
        } catch (const fs::filesystem_error& error) {
            if (copy || error.code() != std::errc::cross_device_link)
                throw;
            try {
                copy = std::make_unique<HiddenCopy>(staged.path(), staged.name(), folderOrCurrent,
                                                    staged.journal(), stop);
            } catch (const fs::filesystem_error& copyError) {
                // The copy is written into the destination's folder: a full disk there is
                // the folder's to name, not the staged file's.
                throw folderError(folderOrCurrent, copyError.code().value());
            }
            --attempt; // the same candidate again, now from the same file system
            continue;
        }
        if (outcome == MoveOutcome::Moved) {
            pauseHereIfTestAsks("installed");
            // The output is in place; the staged original is now only a leftover.
            if (copy)
                staged.discard();
            syncFolder(folder);
            return target;
        }
        if (attempt == lastAttempt)
            throw ToolError(QT_TRANSLATE_NOOP(
                "ToolError", "Couldn’t find an unused filename in the selected folder."));
        throwIfCancelled(stop);
    }
}
