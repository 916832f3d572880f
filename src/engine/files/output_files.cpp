#include "engine/files/output_files.h"

#include "engine/files/no_replace_move.h"
#include "engine/files/tool_error.h"
#include "model/uuid.h"
#include "platform/media/cancellation.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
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

} // namespace

// No sandbox here: every readable file is already accessible, so nothing is granted and
// there is nothing to stop.
bool startAccessingFile(const fs::path&) {
    return false;
}

void stopAccessingFile(const fs::path&) {}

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

fs::path installOutput(const fs::path& staged, const fs::path& destination,
                       const std::stop_token& stop) {
    const fs::path folder = destination.parent_path();
    const std::string stem = stemOf(destination);
    const std::string extension = extensionOf(destination);
    throwIfCancelled(stop);

    // Across file systems the staged file is first copied beside the destination; the
    // copy is then renamed like the staged file would be, and removed on every failure.
    std::unique_ptr<HiddenCopy> copy;
    for (int attempt = 1;; ++attempt) {
        const fs::path target = candidate(folder, stem, extension, attempt);
        const fs::path& source = copy ? copy->path() : staged;
        MoveOutcome outcome;
        try {
            outcome = renameWithoutReplacing(source, target);
        } catch (const fs::filesystem_error& error) {
            if (copy || error.code() != std::errc::cross_device_link)
                throw;
            copy =
                std::make_unique<HiddenCopy>(staged, folder.empty() ? fs::path(".") : folder, stop);
            --attempt; // the same candidate again, now from the same file system
            continue;
        }
        if (outcome == MoveOutcome::Moved) {
            if (copy) {
                copy->release();
                // The output is in place; the staged original is now only a leftover.
                std::error_code ignored;
                fs::remove(staged, ignored);
            }
            syncFolder(folder);
            return target;
        }
        if (attempt == lastAttempt)
            throw ToolError("Couldn’t find an unused filename in the selected folder.");
        throwIfCancelled(stop);
    }
}
