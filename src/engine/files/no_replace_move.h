// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "engine/files/in_flight_journal.h"
#include "platform/media/export/created_file.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

// How a move without replacing ended.
enum class MoveOutcome { Moved, TargetExists };

// Renames `from` to `to` atomically unless something already exists at `to` (a file, a
// folder, even a dangling link), which is never replaced. Both must lie on one file
// system. Throws std::filesystem::filesystem_error for any other failure; the error is
// EXDEV when they lie on different file systems.
MoveOutcome renameWithoutReplacing(const std::filesystem::path& from,
                                   const std::filesystem::path& to);

// Gives the unnamed `file` the name `to` unless something already exists there, which is
// never replaced. Throws std::filesystem::filesystem_error for any other failure: EXDEV
// when `to` lies on another file system.
MoveOutcome linkWithoutReplacing(const CreatedFile& file, const std::filesystem::path& to);

// An unnamed file on the file system of `folder`, as CreatedFile::unnamedIn makes it; none
// when the file system cannot make one, or when the environment variable
// PLONTRIM_TEST_NAMED_FILES is set, which the tests do to take the named way anywhere.
std::optional<CreatedFile> unnamedFileIn(const std::filesystem::path& folder,
                                         mode_t mode = CreatedFile::defaultMode);

// A complete copy of `source` on the file system of `folder`, flushed to disk; gone again
// when the object dies unless it has been moved to its name. Used to bring a file onto the
// destination's file system before a no-replace move. The copy is unnamed where the file
// system allows; elsewhere it is hidden in `folder` under a name of its own made from
// `stagedName`, recorded in `journal` and locked while it lasts. Throws
// std::filesystem::filesystem_error, or CancellationError when `stop` is requested before
// the copy is complete; either way no partial copy is left.
class HiddenCopy {
public:
    HiddenCopy(const std::filesystem::path& source, const std::string& stagedName,
               const std::filesystem::path& folder, const InFlightJournal& journal,
               const std::stop_token& stop);
    ~HiddenCopy();
    HiddenCopy(const HiddenCopy&) = delete;
    HiddenCopy& operator=(const HiddenCopy&) = delete;

    bool isNamed() const { return m_file->isNamed(); }
    // The hidden name; for an unnamed copy, a path that opens it.
    const std::filesystem::path& path() const { return m_file->path(); }
    // Moves the copy to `target` unless something is there; once moved, nothing is left to
    // remove. Throws std::filesystem::filesystem_error.
    MoveOutcome moveTo(const std::filesystem::path& target);

private:
    std::optional<CreatedFile> m_file;
    std::optional<InFlightJournal::Entry> m_entry;
    bool m_moved = false;
};
