#include "engine/files/output_files.h"

#include "engine/files/tool_error.h"
#include "platform/base/cancellation.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

dev_t deviceOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

} // namespace

TEST(StagedFile, IsAFreshNameInTheTemporaryDirectoryWithTheDestinationsExtension) {
    // "plon-" and an upper-case UUID: hexadecimal digits in groups of 8, 4, 4, 4 and 12.
    auto isStagedStem = [](const std::string& stem) {
        if (stem.size() != 41 || !stem.starts_with("plon-"))
            return false;
        for (size_t i = 5; i < stem.size(); ++i) {
            const bool dash = i == 13 || i == 18 || i == 23 || i == 28;
            const char c = stem[i];
            if (dash ? c != '-' : !(std::isdigit(c) || (c >= 'A' && c <= 'F')))
                return false;
        }
        return true;
    };
    struct Case {
        const char* destination;
        const char* suffix;
    };
    for (const Case& c : {Case{"/x/Holiday Joined.mp4", ".mp4"}, Case{"/x/Clip.MOV", ".MOV"},
                          Case{"/x/Take 2", ""}, Case{"/x/archive.tar.gz", ".gz"}}) {
        SCOPED_TRACE(c.destination);
        fs::path staged = stagedFile(c.destination);
        EXPECT_EQ(staged.parent_path(), fs::temp_directory_path());
        std::string name = staged.filename().string();
        std::string suffix = c.suffix;
        ASSERT_EQ(name.size(), 41 + suffix.size());
        EXPECT_TRUE(isStagedStem(name.substr(0, 41))) << name;
        EXPECT_EQ(name.substr(41), suffix);
        EXPECT_FALSE(fs::exists(staged));
    }
    EXPECT_NE(stagedFile("/x/a.mp4"), stagedFile("/x/a.mp4"));
}

TEST(InstallOutput, TakesTheFirstFreeCandidateAndNeverReplaces) {
    struct Case {
        const char* destination;
        std::vector<std::string> taken;
        const char* expected;
    };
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        fs::path folder = scratchDirectory("InstallOutput.Candidates");
        for (std::string name : c.taken) {
            if (name.back() == '/')
                fs::create_directory(folder / name.substr(0, name.size() - 1));
            else if (name.back() == '@')
                fs::create_symlink(folder / "nowhere", folder / name.substr(0, name.size() - 1));
            else
                write(folder / name, "old " + name);
        }
        fs::path staged = folder / "staged.tmp";
        write(staged, "new output");

        fs::path landed = installOutput(staged, folder / c.destination, {});

        EXPECT_EQ(landed, folder / c.expected);
        EXPECT_EQ(read(landed), "new output");
        EXPECT_FALSE(fs::exists(staged));
        for (std::string name : c.taken) {
            if (name.back() != '/' && name.back() != '@') {
                EXPECT_EQ(read(folder / name), "old " + name);
            }
        }
        EXPECT_EQ(namesIn(folder).size(), c.taken.size() + 1);
    }
}

TEST(InstallOutput, FailsWithTheMessageWhenAllTenThousandNamesAreTaken) {
    fs::path folder = scratchDirectory("InstallOutput.AllTaken");
    write(folder / "Busy.mp4", "");
    for (int n = 2; n <= 10000; ++n)
        write(folder / ("Busy " + std::to_string(n) + ".mp4"), "");
    fs::path staged = folder / "staged.tmp";
    write(staged, "new output");

    try {
        installOutput(staged, folder / "Busy.mp4", {});
        FAIL() << "expected a ToolError";
    } catch (const ToolError& error) {
        EXPECT_STREQ(error.what(), "Couldn’t find an unused filename in the selected folder.");
    }
    EXPECT_EQ(read(staged), "new output");
    EXPECT_EQ(namesIn(folder).size(), 10001u);
}

TEST(InstallOutput, CancellationBeforeTheFirstMoveTouchesNothing) {
    fs::path folder = scratchDirectory("InstallOutput.Cancelled");
    fs::path staged = folder / "staged.tmp";
    write(staged, "new output");
    std::stop_source stop;
    stop.request_stop();

    EXPECT_THROW(installOutput(staged, folder / "out" / "Clip.mp4", stop.get_token()),
                 CancellationError);
    EXPECT_THROW(installOutput(staged, folder / "Clip.mp4", stop.get_token()), CancellationError);

    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"staged.tmp"});
}

TEST(InstallOutput, OtherFailuresAreTheFileSystemsOwnError) {
    fs::path folder = scratchDirectory("InstallOutput.Failures");
    // The staged file is missing.
    EXPECT_THROW(installOutput(folder / "gone.tmp", folder / "Clip.mp4", {}), fs::filesystem_error);
}

// Permissions are left to the command line's tests, which can run as a user they bind.
TEST(CheckDestinationFolder, NamesTheFolderAndTheSystemsReason) {
    const fs::path folder = scratchDirectory("CheckDestinationFolder");
    write(folder / "file.txt", "x");
    struct Case {
        fs::path destination;
        std::string message; // empty: the folder can take the file
    };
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
    const fs::path staged = folder / "staged.tmp";
    write(staged, "x");
    try {
        installOutput(staged, folder / "missing" / "Clip.mp4", {});
        ADD_FAILURE() << "installed into a missing folder";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.message(),
                  "Can’t save in the folder “missing”: No such file or directory.");
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"staged.tmp"});
}

// The staged file normally lies in a temporary directory that may be another file system.
TEST(InstallOutput, MovesAcrossFileSystemsWithoutReplacingOrLeavingPartialCopies) {
    fs::path folder = scratchDirectory("InstallOutput.CrossDevice");
    fs::path other;
    for (fs::path candidate : {fs::temp_directory_path(), fs::path("/dev/shm"), fs::path("/tmp")}) {
        if (fs::is_directory(candidate) && ::access(candidate.c_str(), W_OK) == 0 &&
            deviceOf(candidate) != deviceOf(folder)) {
            other = candidate;
            break;
        }
    }
    if (other.empty())
        GTEST_SKIP() << "no writable folder on another file system than " << folder
                     << " (tried the temporary directory, /dev/shm and /tmp)";

    fs::path staged = other / ("plontrim-test-" + std::to_string(::getpid()) + ".mp4");
    write(staged, std::string(300000, 'v'));
    write(folder / "Clip.mp4", "old");

    fs::path landed = installOutput(staged, folder / "Clip.mp4", {});

    EXPECT_EQ(landed, folder / "Clip 2.mp4");
    EXPECT_EQ(read(landed), std::string(300000, 'v'));
    EXPECT_EQ(read(folder / "Clip.mp4"), "old");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"Clip 2.mp4", "Clip.mp4"}));
    EXPECT_FALSE(fs::exists(staged));

    // With every name taken, the copy made beside the destination is removed again and
    // the staged file stays for its owner.
    fs::path busy = scratchDirectory("InstallOutput.CrossDeviceBusy");
    write(busy / "Busy", "");
    for (int n = 2; n <= 10000; ++n)
        write(busy / ("Busy " + std::to_string(n)), "");
    write(staged, "new");
    EXPECT_THROW(installOutput(staged, busy / "Busy", {}), ToolError);
    EXPECT_EQ(namesIn(busy).size(), 10000u);
    EXPECT_EQ(read(staged), "new");

    fs::remove(staged);
}

TEST(WithFileAccess, ReturnsTheResultAndPassesFailuresThrough) {
    EXPECT_EQ(withFileAccess("/x/a.mp4", [] { return 42; }), 42);
    EXPECT_THROW(withFileAccess("/x/a.mp4", []() -> int { throw ToolError("no"); }), ToolError);
}
