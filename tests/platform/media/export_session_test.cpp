/*
 * Exercises an export session from creation to its end: completed, cancelled, failed or destroyed
 * while running. A test creates a session from a composition and a preset, sets the output before
 * starting, and then waits on a small helper that the completion handler signals from the
 * session's side. Status, error and progress are judged after that signal, and the output path on
 * disk is checked as well, since a run that does not complete must leave nothing of its own
 * behind.
 */
#include "platform/media/export_session.h"

#include "support/export_composition.h"
#include "support/fixtures.h"
#include "support/media_probe.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Waits for the completion handler and counts its runs.
struct Completion {
    // Guards runs, which the handler changes while a test may be reading it.
    std::mutex mutex;
    std::condition_variable done;
    int runs = 0;

    // The handler keeps a pointer to this object, so the object has to outlive the run. Notifying
    // under the lock means a waiter cannot return, and let the object go, before notify_all is
    // done.
    std::function<void()> handler() {
        return [this] {
            std::lock_guard lock(mutex);
            ++runs;
            done.notify_all();
        };
    }
    void wait() {
        std::unique_lock lock(mutex);
        // The predicate covers a handler that ran before the wait began, as well as spurious
        // wakeups. There is no timeout, so a handler that is never called hangs the test.
        done.wait(lock, [this] { return runs > 0; });
    }
};

TEST(ExportSession, RefusesWhatItsPresetCannotExport) {
    EXPECT_EQ(ExportSession::create(Composition(), ExportPreset::Passthrough), nullptr);
    // Copied H.264 and HEVC samples cannot share one stream; re-encoding can join them.
    const Composition mixed =
        compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 2}, {fixture("hevc.mov"), 0, 2}});
    // Refusal comes at creation, as a null session, and not later as a failed run.
    EXPECT_EQ(ExportSession::create(mixed, ExportPreset::Passthrough), nullptr);
    EXPECT_NE(ExportSession::create(mixed, ExportPreset::HighestQuality), nullptr);
}

TEST(ExportSession, SupportedFileTypesFollowWhatTheContainersCanHold) {
    const Composition pcm = compositionOfPieces({{fixture("export_pcm.mov"), 0, 2}});
    const auto copied = ExportSession::create(pcm, ExportPreset::Passthrough);
    ASSERT_NE(copied, nullptr);
    // The vectors are compared whole, so the order of the types counts as well as their presence.
    EXPECT_EQ(copied->supportedFileTypes(),
              (std::vector<MovieFileType>{MovieFileType::QuickTimeMovie}));
    const auto encoded = ExportSession::create(pcm, ExportPreset::HighestQuality);
    ASSERT_NE(encoded, nullptr);
    EXPECT_EQ(encoded->supportedFileTypes(),
              (std::vector<MovieFileType>{MovieFileType::QuickTimeMovie, MovieFileType::MPEG4}));
}

TEST(ExportSession, RunsOnItsOwnThreadAndCompletesOnce) {
    const fs::path out = scratchDirectory("session_completes") / "out.mp4";
    const auto session = ExportSession::create(
        compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 4}}), ExportPreset::HighestQuality);
    ASSERT_NE(session, nullptr);
    session->setOutputURL(out);
    session->setOutputFileType(MovieFileType::MPEG4);
    session->setTimeRange(CMTimeRange::make(CMTime::zero(), CMTime::make(2, 1)));
    Completion completion;
    std::atomic<bool> watching{true};
    std::vector<float> seen;
    // The watcher alone writes to seen until it is joined, so the vector needs no lock. Nothing
    // between here and the join may leave the test early: destroying a joinable std::thread ends
    // the process.
    std::thread watcher([&] {
        while (watching.load()) {
            seen.push_back(session->progress());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    session->exportAsynchronously(completion.handler());
    // A second start of the same session must not bring a second completion; the count at the end
    // shows it.
    session->exportAsynchronously(completion.handler());
    completion.wait();
    watching = false;
    watcher.join();

    EXPECT_EQ(session->status(), ExportStatus::Completed);
    EXPECT_EQ(session->error(), nullptr);
    EXPECT_EQ(session->progress(), 1.0f);
    // Progress may stand still between two samples but must not fall back or pass 1.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], seen[i - 1]);
        EXPECT_LE(seen[i], 1.0f);
    }
    // Only the range asked for: 2 s at the source's 30 fps.
    EXPECT_EQ(media_probe::decodeVideo(out).frames, 60);
    // Leaves a late second completion a moment to arrive before the runs are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(completion.mutex);
    EXPECT_EQ(completion.runs, 1);
}

TEST(ExportSession, CancellingStopsTheRunAndRemovesItsOutput) {
    const fs::path out = scratchDirectory("session_cancelled") / "out.mp4";
    const auto session = ExportSession::create(
        compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 9}}), ExportPreset::HighestQuality);
    ASSERT_NE(session, nullptr);
    session->setOutputURL(out);
    Completion completion;
    session->exportAsynchronously(completion.handler());
    // Cancels once the run has made some progress. The status test ends the loop if the run is
    // over before progress shows, which would otherwise spin for ever.
    while (session->progress() <= 0.0f && session->status() == ExportStatus::Exporting)
        std::this_thread::yield();
    session->cancelExport();
    completion.wait();
    EXPECT_EQ(session->status(), ExportStatus::Cancelled);
    // Cancelling is an outcome of its own and stores no error.
    EXPECT_EQ(session->error(), nullptr);
    EXPECT_FALSE(fs::exists(out));
}

TEST(ExportSession, FailsWithTheLibrarysErrorAndLeavesNoFile) {
    const fs::path directory = scratchDirectory("session_fails");
    const Composition composition = compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 2}});
    struct Case {
        const char* name;
        fs::path out;
    };
    const fs::path taken = directory / "taken.mp4";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // export meets the file.
    std::ofstream(taken) << "mine";
    const Case cases[] = {{"missing folder", directory / "missing" / "out.mp4"},
                          {"existing file", taken}};
    for (const Case& c : cases) {
        const auto session = ExportSession::create(composition, ExportPreset::Passthrough);
        session->setOutputURL(c.out);
        Completion completion;
        session->exportAsynchronously(completion.handler());
        completion.wait();
        EXPECT_EQ(session->status(), ExportStatus::Failed) << c.name;
        // Must stop on null, because std::rethrow_exception requires a non-null pointer.
        ASSERT_NE(session->error(), nullptr) << c.name;
        EXPECT_THROW(std::rethrow_exception(session->error()), MediaError) << c.name;
    }
    // A failed run may neither create the missing folder nor touch the file that was already
    // there.
    EXPECT_FALSE(fs::exists(directory / "missing"));
    std::ifstream kept(taken);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");
}

TEST(ExportSession, DestroyingARunningSessionStopsIt) {
    const fs::path out = scratchDirectory("session_destroyed") / "out.mp4";
    {
        const auto session = ExportSession::create(
            compositionOfPieces({{fixture("gop2_9s.mp4"), 0, 9}}), ExportPreset::HighestQuality);
        session->setOutputURL(out);
        // Captures nothing, so it does not matter whether it is still called while the session is
        // being destroyed. The scope ends at once, and by the time the destructor returns the
        // output has to be gone.
        session->exportAsynchronously([] {});
    }
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
