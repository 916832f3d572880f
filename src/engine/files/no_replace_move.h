#pragma once

#include <filesystem>
#include <stop_token>

// How a move without replacing ended.
enum class MoveOutcome { Moved, TargetExists };

// Renames `from` to `to` atomically unless something already exists at `to` (a file, a
// folder, even a dangling link), which is never replaced. Both must lie on one file
// system. Throws std::filesystem::filesystem_error for any other failure; the error is
// EXDEV when they lie on different file systems.
MoveOutcome renameWithoutReplacing(const std::filesystem::path& from,
                                   const std::filesystem::path& to);

// A complete copy of `source` inside `folder` under a hidden name of its own, flushed to
// disk; removed again when the object dies unless it has been renamed away. Used to bring
// a file onto the destination's file system before a no-replace rename. Throws
// std::filesystem::filesystem_error, or CancellationError when `stop` is requested before
// the copy is complete; either way no partial copy is left.
class HiddenCopy {
public:
    HiddenCopy(const std::filesystem::path& source, const std::filesystem::path& folder,
               const std::stop_token& stop);
    ~HiddenCopy();
    HiddenCopy(const HiddenCopy&) = delete;
    HiddenCopy& operator=(const HiddenCopy&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Renamed into place: nothing is left to remove.
    void release() { m_path.clear(); }

private:
    std::filesystem::path m_path;
};
