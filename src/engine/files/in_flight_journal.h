// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

// Where a file system cannot make unnamed files, an export's files have names while they
// are written, and a process killed meanwhile leaves them behind. Each such name is
// recorded here, with the process that writes it, before the file is made; a later start
// removes the files of processes that have ended.
//
// One small file per name, "<pid>-<start time>-<UUID>", holding the absolute path: no two
// processes ever write the same journal file. The start time tells a process from a later
// one that was given the same id.
class InFlightJournal {
public:
    explicit InFlightJournal(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    // "plontrim/in-flight" under $XDG_RUNTIME_DIR, else under the cache folder
    // ($XDG_CACHE_HOME, else ~/.cache).
    static InFlightJournal standard();

    const std::filesystem::path& folder() const { return m_folder; }

    // One recorded name: the record goes when this does.
    class Entry {
    public:
        explicit Entry(std::filesystem::path record) : m_record(std::move(record)) {}
        ~Entry();
        Entry(Entry&& other) noexcept : m_record(std::move(other.m_record)) {
            other.m_record.clear();
        }
        Entry& operator=(Entry&& other) noexcept {
            std::swap(m_record, other.m_record);
            return *this;
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        std::filesystem::path m_record;
    };

    // Records `file` (absolute, its folder without links) as this process's; none when the
    // journal cannot be written, which only costs the clean-up after a kill.
    std::optional<Entry> record(const std::filesystem::path& file) const;

    // Whether a process still running has recorded `file`.
    bool recordedByALiveProcess(const std::filesystem::path& file) const;

    // Removes the files recorded by processes that have ended, then their records. Only a
    // file that is one of ours is removed: named as staged files and copies are, a plain
    // file of this user, reached without following a link, that no process holds a lock on.
    void removeLeftovers() const;

private:
    std::filesystem::path m_folder;
};

// Whether the process `pid` runs now and started at `startTime` (clock ticks after boot,
// as /proc gives it).
bool processIsRunning(pid_t pid, unsigned long long startTime);
// This process's start time, as processIsRunning takes it.
unsigned long long startTimeOfThisProcess();

// Whether `name` is one that an export gives its staged file ("plon-" UUID, then the
// destination's extension) or its copy beside the destination (hidden, ".partial").
bool isStagedFileName(const std::string& name);
bool isPartialCopyName(const std::string& name);

// Removes `file` if it is a leftover of ours: a staged or partial copy name, a regular file
// owned by this user in a folder reached without links, and not locked by any process
// (staged files are locked while written). Returns whether it was removed.
bool removeIfUnheldLeftover(const std::filesystem::path& file);

// What an earlier run killed before its clean-up left: the files recorded in `journal` by
// ended processes, and staged files in `temporaryFolder` that no process holds or records.
void removeLeftoversOfEndedRuns(const InFlightJournal& journal,
                                const std::filesystem::path& temporaryFolder);
// The same with the standard journal and the temporary directory; never throws.
void removeLeftoversOfEndedRuns() noexcept;
