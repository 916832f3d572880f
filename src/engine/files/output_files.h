// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "engine/files/in_flight_journal.h"
#include "engine/files/no_replace_move.h"
#include "platform/media/export/created_file.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

// A fresh name in the temporary directory: "plon-" + a new UUID + the destination's
// extension as spelled. Creates no file.
std::filesystem::path stagedFile(const std::filesystem::path& destination);

// Throws ToolError unless the destination's folder exists and a new file can be made in
// it: "Can’t save in the folder “NAME”: " and the system's reason. Run before an export
// starts and again at installation, since the folder can change meanwhile.
void checkDestinationFolder(const std::filesystem::path& destination);

// The file an export writes before it is installed. Unnamed, in `folder` (the temporary
// directory), where its file system allows: then nothing is left, whatever ends the
// process. Elsewhere it is named as stagedFile gives, recorded in `journal` before it
// exists and locked until it is gone, so that a later start can tell a leftover from a
// live export's file. Removed when the object dies, unless installed.
class StagedOutput {
public:
    // Throws MediaError as CreatedFile does.
    explicit StagedOutput(
        const std::filesystem::path& destination,
        const std::filesystem::path& folder = std::filesystem::temp_directory_path(),
        const InFlightJournal& journal = InFlightJournal::standard());
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // What the export writes into.
    CreatedFile& file() { return *m_file; }
    bool isNamed() const { return m_file->isNamed(); }
    // A path that opens the file; for a named one, its name.
    const std::filesystem::path& path() const { return m_file->path(); }
    // "plon-" and a UUID, then the destination's extension: a named file's name, and what
    // a copy of it beside the destination is named after.
    const std::string& name() const { return m_name; }
    const InFlightJournal& journal() const { return m_journal; }

    // Once the export is written: a named file is closed, so that a write error the system
    // reports only then is seen (MediaError), and stays locked. An unnamed one stays open:
    // closing it would lose it.
    void finishWriting();
    // Moves the file to `target` unless something is there. Throws
    // std::filesystem::filesystem_error, EXDEV when `target` is on another file system.
    MoveOutcome moveTo(const std::filesystem::path& target);
    // Removes the file now; once its copy is installed it is only a leftover.
    void discard();

private:
    std::string m_name;
    InFlightJournal m_journal;
    std::optional<InFlightJournal::Entry> m_entry;
    std::optional<CreatedFile> m_file;
    FileDescriptor m_lock;
    bool m_moved = false;
};

// Moves the staged file to the destination, or to "stem 2.ext" … "stem 10000.ext" beside
// it, never replacing an existing file; returns where it landed. Across file systems it is
// first copied beside the destination (HiddenCopy). Cancellation is checked before the
// first move and between attempts; the folder is checked before the first. When this fails
// the staged file is left for its owner to remove.
std::filesystem::path installOutput(StagedOutput& staged, const std::filesystem::path& destination,
                                    const std::stop_token& stop);
