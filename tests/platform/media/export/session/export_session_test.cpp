// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/session/export_session.h"

#include "support/export_composition.h"
#include "support/fixtures.h"
#include "support/media_probe.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Runs whole exports against scratch files and checks what is left in the session and on disk
// afterwards. A test builds a composition, creates a session with a preset, sets the output path
// before running, and blocks in exportSynchronously; status, error and progress are read from the
// session afterwards. Tests that must interfere with a run go through runStoppedMidway, which uses
// a second thread because the export occupies the calling one. File contents are read back to tell
// the export's own output from somebody else's file.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Re-encodes 9 s into `out` and, from another thread once the run has made progress (so
// in the middle of it), calls `act` and stops the run.
std::unique_ptr<ExportSession> runStoppedMidway(const fs::path& out,
                                                const std::function<void()>& act) {
    auto session = ExportSession::create(compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 9}}),
                                         ExportPreset::HighestQuality);
    // This helper returns a value, so it cannot use ASSERT_NE, which needs a void function. It
    // records the failure and hands back null, and the calling test asserts on that.
    EXPECT_NE(session, nullptr);
    if (!session)
        return session;
    session->setOutputURL(out);
    std::stop_source stop;
    // Two stop signals are in play: `done` is the thread's own token and tells it to give up
    // waiting, while `stop` ends the export.
    std::jthread midway([&](std::stop_token done) {
        // A run that fails before making progress would leave this loop spinning for good, and the
        // join below would hang; `done` is the way out.
        while (session->progress() <= 0.0f && !done.stop_requested())
            std::this_thread::yield();
        if (done.stop_requested())
            return;
        // The action comes before the stop request, so it sees the output while the run has not
        // yet been told to clean up.
        act();
        stop.request_stop();
    });
    session->exportSynchronously(stop.get_token());
    // Done with the session before it is handed out.
    midway.request_stop();
    // The thread holds `session` by reference. Left to its destructor, the join could come after
    // the pointer had been moved into the return value, with the thread still reading it.
    midway.join();
    return session;
}

TEST(ExportSession, RefusesWhatItsPresetCannotExport) {
    EXPECT_EQ(ExportSession::create(Composition(), ExportPreset::Passthrough), nullptr);
    // Copied H.264 and HEVC samples cannot share one stream; re-encoding can join them.
    const Composition mixed =
        compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 2}, {fixture("hevc.mov"), 0, 2}});
    EXPECT_EQ(ExportSession::create(mixed, ExportPreset::Passthrough), nullptr);
    EXPECT_NE(ExportSession::create(mixed, ExportPreset::HighestQuality), nullptr);
}

TEST(ExportSession, SupportedFileTypesFollowWhatTheContainersCanHold) {
    const Composition pcm = compositionOfPieces({{fixture("export_pcm.mov"), 0, 2}});
    const auto copied = ExportSession::create(pcm, ExportPreset::Passthrough);
    ASSERT_NE(copied, nullptr);
    // The vectors are compared element by element, so the order of the types counts too.
    EXPECT_EQ(copied->supportedFileTypes(),
              (std::vector<MovieFileType>{MovieFileType::QuickTimeMovie}));
    const auto encoded = ExportSession::create(pcm, ExportPreset::HighestQuality);
    ASSERT_NE(encoded, nullptr);
    EXPECT_EQ(encoded->supportedFileTypes(),
              (std::vector<MovieFileType>{MovieFileType::QuickTimeMovie, MovieFileType::MPEG4}));
}

TEST(ExportSession, ExportsItsRangeWhileProgressCanBeReadAndRunsOnce) {
    const fs::path out = scratchDirectory("session_completes") / "out.mp4";
    const auto session = ExportSession::create(
        compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 4}}), ExportPreset::HighestQuality);
    ASSERT_NE(session, nullptr);
    session->setOutputURL(out);
    session->setOutputFileType(MovieFileType::MPEG4);
    session->setTimeRange(CMTimeRange::make(CMTime::zero(), CMTime::make(2, 1)));
    // The flags are atomic because both threads use them during the run. `seen` needs no lock: the
    // watcher alone fills it, and it is read after the join.
    std::atomic<bool> watching{true};
    std::vector<float> seen;
    std::atomic<bool> sawExporting{false};
    std::thread watcher([&] {
        while (watching.load()) {
            seen.push_back(session->progress());
            if (session->status() == ExportStatus::Exporting)
                sawExporting = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // A default stop token can never be triggered, so this run goes to its end.
    session->exportSynchronously({});
    // Cleared before the join, since the watcher leaves its loop on this flag alone.
    watching = false;
    watcher.join();

    EXPECT_EQ(session->status(), ExportStatus::Completed);
    EXPECT_EQ(session->error(), nullptr);
    EXPECT_EQ(session->progress(), 1.0f);
    EXPECT_TRUE(sawExporting.load());
    // Starting at 1 gives each sample a predecessor, and a run too quick for two samples passes
    // without comparisons.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], seen[i - 1]);
        EXPECT_LE(seen[i], 1.0f);
    }
    // Only the range asked for: 2 s at the source's 30 fps.
    EXPECT_EQ(media_probe::decodeVideo(out).frames, 60);

    // A second run would find its own output at the name and fail; it does nothing.
    session->exportSynchronously({});
    // The status would have turned to Failed had the second call tried to create the file again.
    EXPECT_EQ(session->status(), ExportStatus::Completed);
    EXPECT_EQ(session->error(), nullptr);
    EXPECT_EQ(media_probe::decodeVideo(out).frames, 60);
}

TEST(ExportSession, CancellingStopsTheRunAndRemovesItsOutput) {
    const fs::path out = scratchDirectory("session_cancelled") / "out.mp4";
    // Seeing the file midway proves that its absence at the end comes from removal, not from a run
    // that never created it.
    const auto session = runStoppedMidway(out, [&] { EXPECT_TRUE(fs::exists(out)); });
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->status(), ExportStatus::Cancelled);
    // A cancelled run is told apart by its status; it stores no exception.
    EXPECT_EQ(session->error(), nullptr);
    EXPECT_LT(session->progress(), 1.0f);
    EXPECT_FALSE(fs::exists(out));
}

TEST(ExportSession, NeverWritesOverOrThroughWhatIsAtItsName) {
    const fs::path directory = scratchDirectory("session_fails");
    const Composition composition = compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 2}});
    const fs::path taken = directory / "taken.mp4";
    // The temporary stream is closed at the end of the statement, so the text is on disk before an
    // export meets the file.
    std::ofstream(taken) << "mine";
    // A link to a file that does not exist yet: following it would create that file.
    const fs::path link = directory / "link.mp4";
    const fs::path linkTarget = directory / "elsewhere.mp4";
    fs::create_symlink(linkTarget, link);
    struct Case {
        const char* name;
        fs::path out;
    };
    const Case cases[] = {{"missing folder", directory / "missing" / "out.mp4"},
                          {"existing file", taken},
                          {"dangling link", link}};
    // A session runs once, so each case gets a new one.
    for (const Case& c : cases) {
        const auto session = ExportSession::create(composition, ExportPreset::Passthrough);
        session->setOutputURL(c.out);
        session->exportSynchronously({});
        EXPECT_EQ(session->status(), ExportStatus::Failed) << c.name;
        ASSERT_NE(session->error(), nullptr) << c.name;
        // The error is an exception_ptr, whose type can be checked only by throwing it again.
        EXPECT_THROW(std::rethrow_exception(session->error()), MediaError) << c.name;
    }
    EXPECT_FALSE(fs::exists(directory / "missing"));
    EXPECT_EQ(contentsOf(taken), "mine");
    // is_symlink looks at the link itself, whereas exists follows it; together they show that the
    // link survived and its target was not created.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(linkTarget));
}

TEST(ExportSession, AStoppedRunRemovesOnlyTheFileItCreated) {
    const fs::path directory = scratchDirectory("session_replaced");
    const fs::path out = directory / "out.mp4";
    // Someone else's file takes the name while the export runs.
    const auto session = runStoppedMidway(out, [&] {
        std::ofstream(directory / "other.mp4") << "someone else's";
        // On POSIX the rename replaces the directory entry, not the file the run opened. Cleanup
        // that went by name alone would delete the newcomer.
        fs::rename(directory / "other.mp4", out);
    });
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->status(), ExportStatus::Cancelled);
    EXPECT_EQ(contentsOf(out), "someone else's");
}

} // namespace
