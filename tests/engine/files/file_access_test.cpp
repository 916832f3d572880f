// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/file_access.h"

#include "engine/files/tool_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Grants that record what they were asked, refusing the files named `refused`.
class RecordingGrants : public FileAccessGrants {
public:
    explicit RecordingGrants(std::string refused = {}) : m_refused(std::move(refused)) {}
    bool start(const std::filesystem::path& url) override {
        log.push_back("start " + url.filename().string());
        // Files are matched by name alone, whatever their folder. The request is logged before it
        // is answered, so a refused start is in the log too.
        return url.filename() != m_refused;
    }
    void stop(const std::filesystem::path& url) override {
        log.push_back("stop " + url.filename().string());
    }
    std::vector<std::string> log;

private:
    std::string m_refused;
};

// Puts grants in place for a test and the platform's back after it.
class FileAccessTest : public ::testing::Test {
protected:
    // Installing hands back the grants that were in place; null here shows that no earlier test
    // left its own behind.
    void use(FileAccessGrants& grants) { EXPECT_EQ(useFileAccessGrants(&grants), nullptr); }
    void TearDown() override { useFileAccessGrants(nullptr); }
};

TEST(WithFileAccess, ReturnsTheResultAndPassesFailuresThrough) {
    EXPECT_EQ(withFileAccess("/x/a.mp4", [] { return 42; }), 42);
    // The lambda spells out its int result because a body that only throws would be deduced as
    // void.
    EXPECT_THROW(withFileAccess("/x/a.mp4", []() -> int { throw ToolError("no"); }), ToolError);
}

TEST_F(FileAccessTest, TheOperationRunsWithAccessHeldAndStoppedOnEveryPath) {
    RecordingGrants grants;
    use(grants);
    withFileAccess("/x/a.mp4", [&] { grants.log.push_back("run"); });
    EXPECT_THROW(withFileAccess("/x/b.mp4", [&] { throw ToolError("no"); }), ToolError);
    // The second operation throws before it can log a run, yet its stop still follows its start.
    EXPECT_EQ(grants.log, (std::vector<std::string>{"start a.mp4", "run", "stop a.mp4",
                                                    "start b.mp4", "stop b.mp4"}));
}

TEST_F(FileAccessTest, AccessNotGrantedIsNeverStopped) {
    // Declared before the accesses so that it outlives them, as their destructors may still call
    // it.
    RecordingGrants grants("refused.mp4");
    use(grants);
    {
        FileAccess refused("/x/refused.mp4");
        EXPECT_FALSE(refused.granted());
        FileAccess held("/x/held.mp4");
        EXPECT_TRUE(held.granted());
        held.stop(); // early, and only once
        EXPECT_FALSE(held.granted());
    }
    // Compared after the block, once both destructors have run, so a second stop or one for the
    // refused file would show.
    EXPECT_EQ(grants.log,
              (std::vector<std::string>{"start refused.mp4", "start held.mp4", "stop held.mp4"}));
}

TEST_F(FileAccessTest, AccessMovesWithItsHolderAndEndsWhereItStarted) {
    RecordingGrants first;
    RecordingGrants second;
    use(first);
    std::vector<FileAccess> held;
    held.emplace_back("/x/a.mp4");
    held.emplace_back("/x/b.mp4"); // moves the first to room for two
    // Both accesses began under the first grants, so their stops must go there although the second
    // are now in place.
    EXPECT_EQ(useFileAccessGrants(&second), &first);
    for (FileAccess& access : held)
        access.stop();
    held.clear(); // stopped already: nothing more
    EXPECT_EQ(first.log,
              (std::vector<std::string>{"start a.mp4", "start b.mp4", "stop a.mp4", "stop b.mp4"}));
    EXPECT_TRUE(second.log.empty());
}

TEST(FileAccess, ThePlatformGrantsNothingToStop) {
    // Without the fixture no recording grants are installed, and the platform's own answer.
    const FileAccess access("/x/a.mp4");
    EXPECT_FALSE(access.granted());
}

} // namespace
