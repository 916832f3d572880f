// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/output_files.h"

#include "engine/files/tool_error.h"
#include "platform/base/cancellation.h"
#include "support/file_systems.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Exercises the staging of an output file and its installation under a free name in the
// destination folder. The helpers write and read whole files, list a folder in sorted order and
// hand out a staged output that is already filled and finished. Tests that loop over both staging
// modes set up NamedFilesOnly before they stage anything, so that it governs how the file is made.
// Many checks depend on lifetime: those inside an inner block run while the staged output exists,
// those after it see what is left once it has been destroyed. The destination, staging and journal
// folders are kept apart where each has to be checked for leftovers.
void write(const fs::path& path, const std::string& text) {
    // The stream is a temporary, so the text is flushed and the file closed by the end of this
    // statement. Empty text still creates the file.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// text also proves that the file is there.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order. Sorting by bytes puts "Clip 2.mp4" before
    // "Clip.mp4", because a space sorts before a dot; expected lists must follow that.
    std::sort(names.begin(), names.end());
    return names;
}

// A staged output holding `text`, staged in `folder`, written as an export writes it.
std::unique_ptr<StagedOutput> stagedWith(const std::string& text, const fs::path& destination,
                                         const fs::path& folder, const InFlightJournal& journal) {
    auto staged = std::make_unique<StagedOutput>(destination, folder, journal);
    // The qualified name picks the POSIX call on the descriptor, not the helper above that takes a
    // path. A short write fails the expectation.
    EXPECT_EQ(::write(staged->file().descriptor(), text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
    staged->finishWriting();
    return staged;
}

// Both ways of staging: unnamed, and named where the file system has no unnamed files.
struct StagingMode {
    // Passed to NamedFilesOnly, and compared with isNamed() to prove that the mode really took
    // effect.
    bool named;
    const char* label;
};
constexpr StagingMode stagingModes[] = {{false, "unnamed"}, {true, "named"}};

} // namespace

TEST(StagedFile, IsAFreshNameInTheTemporaryDirectoryWithTheDestinationsExtension) {
    // "plon-" and an upper-case UUID: hexadecimal digits in groups of 8, 4, 4, 4 and 12.
    auto isStagedStem = [](const std::string& stem) {
        // 41 is the five characters of "plon-" plus the 36 of a UUID: 32 digits and 4 dashes.
        if (stem.size() != 41 || !stem.starts_with("plon-"))
            return false;
        for (size_t i = 5; i < stem.size(); ++i) {
            // The dashes of a UUID stand at 8, 13, 18 and 23; the prefix shifts them by five.
            const bool dash = i == 13 || i == 18 || i == 23 || i == 28;
            const char c = stem[i];
            // Lower-case hexadecimal digits are rejected, so the case of the name is checked as
            // well.
            if (dash ? c != '-' : !(std::isdigit(c) || (c >= 'A' && c <= 'F')))
                return false;
        }
        return true;
    };
    struct Case {
        const char* destination;
        const char* suffix;
    };
    // Only the last extension is kept, in its own letter case: archive.tar.gz gives ".gz",
    // Clip.MOV gives ".MOV", and a name without a dot gives none.
    for (const Case& c : {Case{"/x/Holiday Joined.mp4", ".mp4"}, Case{"/x/Clip.MOV", ".MOV"},
                          Case{"/x/Take 2", ""}, Case{"/x/archive.tar.gz", ".gz"}}) {
        SCOPED_TRACE(c.destination);
        fs::path staged = stagedFile(c.destination);
        EXPECT_EQ(staged.parent_path(), fs::temp_directory_path());
        std::string name = staged.filename().string();
        std::string suffix = c.suffix;
        // Has to stop the test on failure: substr(41) below throws if the name is shorter than
        // that.
        ASSERT_EQ(name.size(), 41 + suffix.size());
        EXPECT_TRUE(isStagedStem(name.substr(0, 41))) << name;
        EXPECT_EQ(name.substr(41), suffix);
        // stagedFile only chooses a name; it creates nothing.
        EXPECT_FALSE(fs::exists(staged));
    }
    // Two outputs for the same destination must not share a staged file.
    EXPECT_NE(stagedFile("/x/a.mp4"), stagedFile("/x/a.mp4"));
}

TEST(StagedOutput, IsUnnamedWhereItCanBeElseNamedRecordedAndLocked) {
    for (const StagingMode& mode : stagingModes) {
        SCOPED_TRACE(mode.label);
        const NamedFilesOnly named(mode.named);
        const fs::path staging = scratchDirectory("StagedOutput.Staging");
        const InFlightJournal journal(scratchDirectory("StagedOutput.Journal"));
        {
            const auto staged = stagedWith("new output", "/x/Clip.mov", staging, journal);
            EXPECT_EQ(staged->isNamed(), mode.named);
            EXPECT_TRUE(isStagedFileName(staged->name())) << staged->name();
            EXPECT_TRUE(staged->name().ends_with(".mov"));
            // An unnamed output can be read through its path too, although the staging folder
            // shows no entry for it.
            EXPECT_EQ(read(staged->path()), "new output");
            if (mode.named) {
                EXPECT_EQ(namesIn(staging), std::vector<std::string>{staged->name()});
                EXPECT_TRUE(
                    journal.recordedByALiveProcess(fs::canonical(staging) / staged->name()));
                // Closed for writing, and still locked against a later start's clean-up.
                const int other = ::open(staged->path().c_str(), O_RDONLY | O_CLOEXEC);
                // A flock lock belongs to the open file description, so a second open conflicts
                // even within one process. LOCK_NB makes the call fail at once instead of waiting
                // for a lock this same thread keeps alive.
                EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
                ::close(other);
                EXPECT_FALSE(removeIfUnheldLeftover(fs::canonical(staging) / staged->name()));
            } else {
                EXPECT_TRUE(fs::is_empty(staging));
                EXPECT_TRUE(fs::is_empty(journal.folder()));
            }
        }
        // The staged output was never installed, so its destruction has to take the named file and
        // its journal record with it.
        EXPECT_TRUE(fs::is_empty(staging));
        EXPECT_TRUE(fs::is_empty(journal.folder()));
    }
}

TEST(InstallOutput, TakesTheFirstFreeCandidateAndNeverReplaces) {
    struct Case {
        const char* destination;
        // Names to create beforehand. A trailing '/' asks for a folder and a trailing '@' for a
        // dangling link; the mark is cut off before the entry is made.
        std::vector<std::string> taken;
        const char* expected;
    };
    // Numbering starts at 2 and goes before the extension. A number already in the name is not
    // counted on: with "Take 2.mov" taken, the result is "Take 2 2.mov", not "Take 3.mov".
    const std::vector<Case> cases = {
        {"Holiday Joined.mp4", {}, "Holiday Joined.mp4"},
        {"Clip Trimmed.mov", {"Clip Trimmed.mov", "Clip Trimmed 2.mov"}, "Clip Trimmed 3.mov"},
        {"Take 2.mov", {"Take 2.mov"}, "Take 2 2.mov"},
        {"Take 2", {"Take 2"}, "Take 2 2"},
        {"Clip.MOV", {"Clip.MOV"}, "Clip 2.MOV"},
        // A gap in the numbering is filled: the first free name wins.
        {"a.mp4", {"a.mp4", "a 3.mp4"}, "a 2.mp4"},
        // A folder or a dangling link at a candidate counts as taken, too.
        {"dir.mp4", {"dir.mp4/"}, "dir 2.mp4"},
        {"link.mp4", {"link.mp4@"}, "link 2.mp4"},
    };
    for (const StagingMode& mode : stagingModes) {
        const NamedFilesOnly named(mode.named);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.label) + " " + c.destination);
            fs::path folder = scratchDirectory("InstallOutput.Candidates");
            const fs::path staging = scratchDirectory("InstallOutput.CandidatesStaging");
            const InFlightJournal journal(scratchDirectory("InstallOutput.CandidatesJournal"));
            for (std::string name : c.taken) {
                if (name.back() == '/')
                    fs::create_directory(folder / name.substr(0, name.size() - 1));
                else if (name.back() == '@')
                    fs::create_symlink(folder / "nowhere",
                                       folder / name.substr(0, name.size() - 1));
                else
                    write(folder / name, "old " + name);
            }
            {
                const auto staged =
                    stagedWith("new output", folder / c.destination, staging, journal);
                fs::path landed = installOutput(*staged, folder / c.destination, {});

                EXPECT_EQ(landed, folder / c.expected);
                EXPECT_EQ(read(landed), "new output");
                // Checked while the staged output still exists: installing has already moved the
                // file away, rather than leaving that to destruction.
                EXPECT_TRUE(fs::is_empty(staging));
            }
            // Read again after destruction, which must not remove a file that has been installed.
            EXPECT_EQ(read(folder / c.expected), "new output");
            for (std::string name : c.taken) {
                // Folders and links hold no text to compare; the count below covers them.
                if (name.back() != '/' && name.back() != '@') {
                    EXPECT_EQ(read(folder / name), "old " + name);
                }
            }
            // Exactly one new name: with two names taken there must be three entries, and so no
            // partial copy.
            EXPECT_EQ(namesIn(folder).size(), c.taken.size() + 1);
            EXPECT_TRUE(fs::is_empty(journal.folder()));
        }
    }
}

TEST(InstallOutput, FailsWithTheMessageWhenAllTenThousandNamesAreTaken) {
    fs::path folder = scratchDirectory("InstallOutput.AllTaken");
    write(folder / "Busy.mp4", "");
    // The plain name and the numbers 2 to 10000 make 10000 candidates in all. The folder is filled
    // once for both modes, since a failed installation must leave it unchanged.
    for (int n = 2; n <= 10000; ++n)
        write(folder / ("Busy " + std::to_string(n) + ".mp4"), "");
    for (const StagingMode& mode : stagingModes) {
        SCOPED_TRACE(mode.label);
        const NamedFilesOnly named(mode.named);
        const fs::path staging = scratchDirectory("InstallOutput.AllTakenStaging");
        const InFlightJournal journal(scratchDirectory("InstallOutput.AllTakenJournal"));
        {
            const auto staged = stagedWith("new output", folder / "Busy.mp4", staging, journal);
            try {
                installOutput(*staged, folder / "Busy.mp4", {});
                // Reached only if nothing was thrown. An exception of another type passes the
                // handler and fails the test by itself.
                ADD_FAILURE() << "expected a ToolError";
            } catch (const ToolError& error) {
                EXPECT_STREQ(error.what(),
                             "Couldn’t find an unused filename in the selected folder.");
            }
            // The staged file is still its owner's, whole.
            EXPECT_EQ(read(staged->path()), "new output");
        }
        EXPECT_EQ(namesIn(folder).size(), 10000u);
        EXPECT_TRUE(fs::is_empty(staging));
    }
}

TEST(InstallOutput, CancellationBeforeTheFirstMoveTouchesNothing) {
    fs::path folder = scratchDirectory("InstallOutput.Cancelled");
    const InFlightJournal journal(scratchDirectory("InstallOutput.CancelledJournal"));
    const auto staged = stagedWith("new output", folder / "Clip.mp4", folder, journal);
    std::stop_source stop;
    stop.request_stop();

    // The folder "out" does not exist, which would otherwise be a ToolError. Expecting
    // CancellationError shows that the stop is noticed before the folder is checked.
    EXPECT_THROW(installOutput(*staged, folder / "out" / "Clip.mp4", stop.get_token()),
                 CancellationError);
    EXPECT_THROW(installOutput(*staged, folder / "Clip.mp4", stop.get_token()), CancellationError);

    EXPECT_TRUE(fs::is_empty(folder));
    // A cancelled installation leaves the staged output usable by its owner.
    EXPECT_EQ(read(staged->path()), "new output");
}

TEST(InstallOutput, OtherFailuresAreTheFileSystemsOwnError) {
    // The staged file needs a real directory entry here, so that it can be removed behind its
    // owner's back.
    const NamedFilesOnly named;
    fs::path folder = scratchDirectory("InstallOutput.Failures");
    const InFlightJournal journal(scratchDirectory("InstallOutput.FailuresJournal"));
    const auto staged = stagedWith("new output", folder / "Clip.mp4", folder, journal);
    // Someone removed the staged file.
    fs::remove(staged->path());
    EXPECT_THROW(installOutput(*staged, folder / "Clip.mp4", {}), fs::filesystem_error);
}

// Permissions are left to the command line's tests, which can run as a user they bind.
TEST(CheckDestinationFolder, NamesTheFolderAndTheSystemsReason) {
    const fs::path folder = scratchDirectory("CheckDestinationFolder");
    write(folder / "file.txt", "x");
    struct Case {
        fs::path destination;
        std::string message; // empty: the folder can take the file
    };
    // Messages quote only the last part of the folder's path: for missing/deeper they name
    // "deeper", although "missing" is absent too.
    const Case cases[] = {
        {folder / "Clip.mp4", ""},
        {folder / "file.txt", ""}, // a taken name is installation's to number
        {folder / "missing" / "Clip.mp4",
         "Can’t save in the folder “missing”: No such file or directory."},
        {folder / "missing" / "deeper" / "Clip.mp4",
         "Can’t save in the folder “deeper”: No such file or directory."},
        {folder / "file.txt" / "Clip.mp4", "Can’t save in the folder “file.txt”: Not a directory."},
    };
    for (const Case& c : cases) {
        if (c.message.empty()) {
            EXPECT_NO_THROW(checkDestinationFolder(c.destination)) << c.destination;
            continue;
        }
        try {
            checkDestinationFolder(c.destination);
            ADD_FAILURE() << "accepted " << c.destination;
        } catch (const ToolError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST(InstallOutput, ChecksTheFolderAgainAndKeepsTheStagedFile) {
    const fs::path folder = scratchDirectory("InstallOutput.FolderGone");
    const InFlightJournal journal(scratchDirectory("InstallOutput.FolderGoneJournal"));
    const NamedFilesOnly named;
    // Staging works although the destination's folder is missing, because the file lies in the
    // existing folder. The failure therefore comes from installOutput.
    const auto staged = stagedWith("x", folder / "missing" / "Clip.mp4", folder, journal);
    try {
        installOutput(*staged, folder / "missing" / "Clip.mp4", {});
        ADD_FAILURE() << "installed into a missing folder";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.message(),
                  "Can’t save in the folder “missing”: No such file or directory.");
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{staged->name()});
}

// The staged file normally lies in a temporary directory that may be another file system.
TEST(InstallOutput, MovesAcrossFileSystemsWithoutReplacingOrLeavingPartialCopies) {
    // This scratch folder only tells which file system to avoid.
    const fs::path other = folderOnAnotherFileSystem(scratchDirectory("InstallOutput.CrossDevice"));
    if (other.empty())
        GTEST_SKIP() << "no writable folder on another file system than the build tree"
                     << " (tried the temporary directory, /dev/shm and /tmp)";
    // The process id keeps test runs apart that share a directory such as /tmp.
    const fs::path staging = other / ("plontrim-test-staging-" + std::to_string(::getpid()));
    for (const StagingMode& mode : stagingModes) {
        SCOPED_TRACE(mode.label);
        const NamedFilesOnly named(mode.named);
        // create_directory accepts a folder that already exists, so leftovers have to be cleared
        // first for the emptiness checks to mean anything.
        fs::remove_all(staging);
        fs::create_directory(staging);
        fs::path folder = scratchDirectory("InstallOutput.CrossDevice");
        const InFlightJournal journal(scratchDirectory("InstallOutput.CrossDeviceJournal"));
        write(folder / "Clip.mp4", "old");
        {
            const auto staged =
                stagedWith(std::string(300000, 'v'), folder / "Clip.mp4", staging, journal);
            // A rename cannot cross file systems, so the contents have to be copied into the
            // destination folder before they get their final name.
            fs::path landed = installOutput(*staged, folder / "Clip.mp4", {});

            EXPECT_EQ(landed, folder / "Clip 2.mp4");
            EXPECT_EQ(read(landed), std::string(300000, 'v'));
            EXPECT_EQ(read(folder / "Clip.mp4"), "old");
            // The full listing would also show a partial copy left beside the result.
            EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"Clip 2.mp4", "Clip.mp4"}));
            // The staged original is only a leftover once its copy is in place.
            EXPECT_TRUE(fs::is_empty(staging));
        }
        EXPECT_TRUE(fs::is_empty(journal.folder()));

        // With every name taken, the copy made beside the destination is removed again and
        // the staged file stays for its owner.
        fs::path busy = scratchDirectory("InstallOutput.CrossDeviceBusy");
        write(busy / "Busy", "");
        for (int n = 2; n <= 10000; ++n)
            write(busy / ("Busy " + std::to_string(n)), "");
        {
            const auto staged = stagedWith("new", busy / "Busy", staging, journal);
            EXPECT_THROW(installOutput(*staged, busy / "Busy", {}), ToolError);
            EXPECT_EQ(namesIn(busy).size(), 10000u);
            EXPECT_EQ(read(staged->path()), "new");
        }
        EXPECT_TRUE(fs::is_empty(staging));
        EXPECT_TRUE(fs::is_empty(journal.folder()));
    }
    // The folder lies outside the scratch directories, so the test removes it itself.
    fs::remove_all(staging);
}
