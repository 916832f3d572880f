// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/in_flight_journal.h"

#include "model/uuid.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each call draws a new Uuid, so files made side by side in one folder don't collide. The
// extension carries its own dot.
std::string stagedName(const std::string& extension = ".mp4") {
    return "plon-" + Uuid().toString() + extension;
}

// The unnamed stream is closed at the end of the statement, so the text is on disk before the next
// step looks at the file.
void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The id of a process that has ended and been reaped.
pid_t endedProcess() {
    // The child leaves by _exit so that it runs none of the test program's exit handlers and
    // flushes none of its buffers. The wait matters as well: an ended child that has not been
    // reaped still occupies its process id.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A record as a process with this id and start time writes it.
fs::path writeRecord(const fs::path& journal, pid_t pid, unsigned long long startTime,
                     const std::string& text) {
    fs::create_directories(journal);
    // The name carries the writer's id and start time, by which a later run tells whether the
    // writer still lives; the Uuid keeps several records of one process apart.
    const fs::path record =
        journal / (std::to_string(pid) + "-" + std::to_string(startTime) + "-" + Uuid().toString());
    write(record, text);
    return record;
}

// Holds a lock on `file` the way a writer does, from another open file.
class Holder {
public:
    explicit Holder(const fs::path& file) : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        // A flock belongs to the open file, not to the process, so this lock conflicts with one
        // tried through another open even within the same program. LOCK_NB makes a lock already
        // taken fail the test instead of hanging it.
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~Holder() { ::close(m_fd); }
    // A copy would close the same descriptor twice and drop the lock early.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    int m_fd;
};

} // namespace

TEST(InFlightJournal, KnowsItsOwnNames) {
    const std::string uuid = Uuid().toString();
    struct Case {
        std::string name;
        bool staged, partial;
    };
    // A staged name is the prefix, a whole Uuid and at most one extension, in either case. A
    // partial copy wraps a complete staged name between a dot and a second Uuid, so a dotted copy
    // of any other file is not recognised.
    const Case cases[] = {
        {"plon-" + uuid + ".mp4", true, false},
        {"plon-" + uuid + ".MOV", true, false},
        {"plon-" + uuid, true, false},
        {"." + ("plon-" + uuid + ".mp4") + "-" + uuid + ".partial", false, true},
        {"plon-" + uuid + ".", false, false},
        {"plon-" + uuid + ".tar.gz", false, false},
        {"plon-" + uuid.substr(1) + ".mp4", false, false},
        {"plon-notes.txt", false, false},
        {"Holiday.mp4", false, false},
        {".Holiday.mp4-" + uuid + ".partial", false, false},
        {"." + ("plon-" + uuid + ".mp4") + "-" + uuid + ".part", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isStagedFileName(c.name), c.staged) << c.name;
        EXPECT_EQ(isPartialCopyName(c.name), c.partial) << c.name;
    }
}

TEST(InFlightJournal, RecordsUntilTheEntryGoesAndTellsLiveProcesses) {
    const fs::path folder = scratchDirectory("InFlightJournal.Records");
    const InFlightJournal journal(folder / "journal");
    const fs::path file = fs::canonical(folder) / stagedName();
    {
        const std::optional<InFlightJournal::Entry> entry = journal.record(file);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(journal.recordedByALiveProcess(file));
        EXPECT_FALSE(journal.recordedByALiveProcess(folder / stagedName()));
        // Only its owner may look into it.
        EXPECT_EQ(fs::status(journal.folder()).permissions() & fs::perms::all,
                  fs::perms::owner_all);
    }
    EXPECT_FALSE(journal.recordedByALiveProcess(file));
    // The record's file goes with the entry; it is not merely passed over as stale.
    EXPECT_TRUE(fs::is_empty(journal.folder()));

    EXPECT_TRUE(processIsRunning(::getpid(), startTimeOfThisProcess()));
    // Process ids are reused, so the right id with another start time counts as a different
    // process, and the recorded one as ended.
    EXPECT_FALSE(processIsRunning(::getpid(), startTimeOfThisProcess() + 1));
    EXPECT_FALSE(processIsRunning(endedProcess(), startTimeOfThisProcess()));
    // A journal that cannot be written records nothing, and the export goes on without.
    write(folder / "not a folder", "");
    // The journal's parent is a plain file, so creating the folder fails even for root, whom
    // permissions would not stop.
    EXPECT_FALSE(InFlightJournal(folder / "not a folder" / "journal").record(file));
}

// A record is read from outside the program: whatever it says, only a leftover of ours is
// removed, never a file the record merely names.
TEST(InFlightJournal, RemovesOnlyTheLeftoversOfEndedProcesses) {
    // Made canonical because paths through a linked folder are left alone, as two cases below
    // show. A link in the scratch path itself would keep the real leftovers from being removed.
    const fs::path folder = fs::canonical(scratchDirectory("InFlightJournal.Leftovers"));
    const fs::path journal = folder / "journal";
    const fs::path files = folder / "files";
    fs::create_directories(files);
    const pid_t ended = endedProcess();
    const unsigned long long started = startTimeOfThisProcess();
    const std::string uuid = Uuid().toString();
    fs::create_directory_symlink(files, folder / "linked");

    struct Case {
        std::string label;
        fs::path named; // what the record names
        fs::path made;  // the file made there, when not the named one
        bool live;      // recorded by this (running) process
        bool removed;
    };
    const std::string partial = "." + stagedName() + "-" + uuid + ".partial";
    const std::string other = stagedName();
    const std::string deeper = stagedName();
    fs::create_directory(files / "deeper");
    const std::string ownerless = stagedName();
    const std::string lockedName = stagedName();
    // The first two are to go. The others each differ from them in one thing that must protect the
    // file, such as its name, the form of its path, its owner or a lock.
    const Case cases[] = {
        {"a staged file", files / stagedName(), {}, false, true},
        {"a partial copy", files / partial, {}, false, true},
        {"a live export's file", files / stagedName(".mov"), {}, true, false},
        {"a file of another name", files / "Holiday.mp4", {}, false, false},
        {"a path with ..", files / "sub" / ".." / stagedName(), {}, false, false},
        {"a relative path", fs::path("files") / stagedName(), {}, false, false},
        {"through a linked folder", folder / "linked" / other, files / other, false, false},
        {"through a linked folder further up", folder / "linked" / "deeper" / deeper,
         files / "deeper" / deeper, false, false},
        {"a folder", files / ("plon-" + uuid), {}, false, false},
        {"a link", files / stagedName(), {}, false, false},
        {"another user's file", files / ownerless, {}, false, false},
        {"a locked file", files / lockedName, {}, false, false},
    };
    const fs::path victim = folder / "victim.mp4";
    write(victim, "keep me");
    // Optional so that the lock can be let go before the second pass.
    std::optional<Holder> holder;
    bool otherOwner = false;
    for (const Case& c : cases) {
        const fs::path made = c.made.empty() ? c.named : c.made;
        if (c.label == "a folder") {
            fs::create_directory(made);
        } else if (c.label == "a link") {
            fs::create_symlink(victim, made);
        } else if (c.label == "a relative path") {
            // The file can't be made at its relative name, which would resolve against the working
            // directory, so it is put in the files folder and looked for there.
            write(files / made.filename(), "x");
        } else if (c.label == "a path with ..") {
            // The folder must exist for "sub/.." to resolve. Without it the path would lead
            // nowhere, and the file would survive for the wrong reason.
            fs::create_directory(files / "sub");
            write(files / made.filename(), "x");
        } else {
            write(made, "x");
        }
        // Giving a file away needs privileges, so the outcome is kept and the check is left out
        // where it failed.
        if (c.label == "another user's file")
            otherOwner = ::chown(made.c_str(), 65534, 65534) == 0;
        if (c.label == "a locked file")
            holder.emplace(made);
        writeRecord(journal, c.live ? ::getpid() : ended, started, c.named.string() + "\n");
    }
    // A record its writer never finished, and one that is not a record at all.
    write(journal / ("." + std::to_string(ended) + "-1-" + uuid), (files / "plon-").string());
    // The content is that of a valid record, newline included; only the name of the file keeps it
    // from being taken for one.
    write(journal / "notes.txt", (files / stagedName()).string() + "\n");

    InFlightJournal(journal).removeLeftovers();

    for (const Case& c : cases) {
        if (c.label == "another user's file" && !otherOwner)
            continue; // not root: the file is ours, and would rightly go
        const fs::path made = c.made.empty() ? c.named : c.made;
        const fs::path there = c.label == "a relative path" || c.label == "a path with .."
                                   ? files / made.filename()
                                   : made;
        // symlink_status looks at the link itself; following it would report on the victim
        // instead.
        EXPECT_EQ(!fs::exists(fs::symlink_status(there)), c.removed) << c.label;
    }
    EXPECT_EQ(read(victim), "keep me");
    // What remains recorded: the live export, the file still held, and the non-record.
    std::vector<std::string> remaining;
    for (const auto& entry : fs::directory_iterator(journal))
        remaining.push_back(entry.path().filename().string());
    // Records whose file was refused are dropped as well, and so is the unfinished one, so they
    // are not weighed again at every start.
    EXPECT_EQ(remaining.size(), 3u);
    EXPECT_TRUE(fs::exists(journal / "notes.txt"));

    // Once its holder lets go, the held file is a leftover like the others.
    holder.reset();
    InFlightJournal(journal).removeLeftovers();
    EXPECT_FALSE(fs::exists(files / lockedName));
    // The live export's record and notes.txt are left.
    EXPECT_EQ(std::distance(fs::directory_iterator(journal), {}), 2);
}

TEST(InFlightJournal, TheTemporaryFolderKeepsWhatIsHeldOrRecordedByALiveProcess) {
    const fs::path folder = fs::canonical(scratchDirectory("InFlightJournal.Temporary"));
    const fs::path temporary = folder / "tmp";
    fs::create_directories(temporary);
    const InFlightJournal journal(folder / "journal");

    const fs::path stale = temporary / stagedName();
    const fs::path held = temporary / stagedName(".mov");
    const fs::path recorded = temporary / stagedName();
    const fs::path notOurs = temporary / "plon-notes.txt";
    const fs::path link = temporary / stagedName();
    const fs::path victim = folder / "victim.mp4";
    for (const fs::path& file : {stale, held, recorded, notOurs, victim})
        write(file, "x");
    fs::create_symlink(victim, link);
    const Holder holder(held);
    // The entry has to stay in scope past the sweep, since its record goes when it does.
    const std::optional<InFlightJournal::Entry> entry = journal.record(recorded);
    ASSERT_TRUE(entry);

    // No record names the stale file: it is found by its name in the temporary folder, and goes
    // because nobody holds it or has it recorded.
    removeLeftoversOfEndedRuns(journal, temporary);

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(recorded));
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(victim), "x");
}
