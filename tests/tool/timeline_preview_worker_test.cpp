// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/timeline_preview_worker.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the worker handed back, in order, from its own thread.
class Results {
public:
    // The callbacks hold this object's address and run on the worker's thread, so the Results must
    // outlive the worker. Each test declares it first, so that it is destroyed last.
    TimelinePreviewWorker::Callbacks callbacks() {
        return {[this](uint64_t generation, CMTime keyframe, Thumbnail picture) {
                    std::lock_guard lock(m_mutex);
                    pictures.push_back({generation, keyframe.seconds(), picture.width});
                },
                [this](uint64_t generation, AudioEnvelope envelope) {
                    std::lock_guard lock(m_mutex);
                    envelopes.push_back({generation, envelope.complete});
                },
                [this](uint64_t generation, bool failed) {
                    std::lock_guard lock(m_mutex);
                    finished.push_back({generation, failed});
                    // Only the end of a job wakes a waiter, since waitFinished looks at nothing
                    // else.
                    m_changed.notify_all();
                }};
    }
    // Counts every job finished since the object was made, so a second wait in the same test asks
    // for 2. Gives false after 60 s instead of hanging.
    bool waitFinished(size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 60s, [&] { return finished.size() >= count; });
    }
    // For looking while a job may still be running; the lock keeps the read apart from the
    // worker's push_back.
    size_t pictureCount() {
        std::lock_guard lock(m_mutex);
        return pictures.size();
    }

    struct Picture {
        uint64_t generation;
        double seconds;
        int width;
    };
    struct Envelope {
        uint64_t generation;
        bool complete;
    };
    struct Finished {
        uint64_t generation;
        bool failed;
    };
    // Read without the lock by the tests, but only after waitFinished has seen the last job
    // started come to its end.
    std::vector<Picture> pictures;
    std::vector<Envelope> envelopes;
    std::vector<Finished> finished;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// A job on the 20 s tones file, with one picture asked for per entry of `seconds`, in that order,
// and the envelope only on request.
TimelinePreviewJob tonesJob(uint64_t generation, std::vector<int64_t> seconds, bool envelope) {
    TimelinePreviewJob job;
    job.generation = generation;
    job.url = fixture("tones_steps.mp4");
    for (int64_t second : seconds)
        job.keyframes.push_back(CMTime::make(second, 1));
    job.pixelHeight = 30;
    job.envelope = envelope;
    job.duration = 20;
    job.columns = 100;
    return job;
}

TEST(TimelinePreviewWorker, MakesThePicturesInTheOrderAskedThenTheEnvelope) {
    Results results;
    TimelinePreviewWorker worker(results.callbacks());
    worker.start(tonesJob(1, {10, 9, 11}, true));
    // Must come before the vectors are read: the end is reported after the pictures and the
    // envelope.
    ASSERT_TRUE(results.waitFinished(1));
    ASSERT_EQ(results.pictures.size(), 3u);
    EXPECT_EQ(results.pictures[0].seconds, 10);
    EXPECT_EQ(results.pictures[1].seconds, 9);
    EXPECT_EQ(results.pictures[2].seconds, 11);
    // The width follows from the height asked for: 30 high gives 40 wide, a 4:3 picture.
    EXPECT_EQ(results.pictures[0].width, 40);
    ASSERT_FALSE(results.envelopes.empty());
    // An envelope may be handed back more than once as it grows; only the last has to be complete.
    EXPECT_TRUE(results.envelopes.back().complete);
    EXPECT_FALSE(results.finished[0].failed);
}

TEST(TimelinePreviewWorker, ANewJobStopsTheOneBeforeAndStopEndsIt) {
    Results results;
    TimelinePreviewWorker worker(results.callbacks());
    // Paused, the first job waits at its first unit of work: it is stopped there.
    worker.setPaused(true);
    worker.start(tonesJob(1, {0, 1, 2, 3, 4, 5}, true));
    // Replaces job 1 while that is held by the pause. Job 2 asks for one picture and no envelope,
    // so anything beyond that would have come from job 1.
    worker.start(tonesJob(2, {6}, false));
    // Long enough for a worker that ignored the pause to hand something back.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(results.pictureCount(), 0u); // nothing while paused
    worker.setPaused(false);
    ASSERT_TRUE(results.waitFinished(1));
    ASSERT_EQ(results.pictures.size(), 1u);
    EXPECT_EQ(results.pictures[0].generation, 2u);
    EXPECT_TRUE(results.envelopes.empty());
    // The first end reported is job 2's: a job that is replaced does not report its own.
    EXPECT_EQ(results.finished[0].generation, 2u);

    // Stopped while paused in its envelope, a job hands back nothing more, not even its end.
    worker.setPaused(true);
    // With no keyframes to picture, the envelope is this job's only work.
    worker.start(tonesJob(3, {}, true));
    worker.stop();
    // The pause outlives stop, so without this job 4 would wait and the test would time out.
    worker.setPaused(false);
    worker.start(tonesJob(4, {7}, false));
    // Two ends are job 2's and job 4's; one from job 3 would take the second place and fail the
    // next check.
    ASSERT_TRUE(results.waitFinished(2));
    EXPECT_EQ(results.finished[1].generation, 4u);
    for (const auto& envelope : results.envelopes)
        EXPECT_NE(envelope.generation, 3u);
}

TEST(TimelinePreviewWorker, AVanishedFileEndsTheJobAsFailed) {
    Results results;
    TimelinePreviewWorker worker(results.callbacks());
    TimelinePreviewJob job = tonesJob(1, {0, 1}, true);
    // The folder exists but no file is ever put in it, so opening fails.
    job.url = scratchDirectory("TimelinePreviewWorker.Vanished") / "gone.mp4";
    worker.start(job);
    // A failed job still reports its end, so a caller waiting for it is released.
    ASSERT_TRUE(results.waitFinished(1));
    EXPECT_TRUE(results.finished[0].failed);
    EXPECT_TRUE(results.pictures.empty());
}

TEST(TimelinePreviewWorker, GoesAwayWhilePausedMidJob) {
    Results results;
    {
        TimelinePreviewWorker worker(results.callbacks());
        worker.start(tonesJob(1, {}, true));
        // Gives the job time to get under way, so that the pause can catch it in the middle.
        std::this_thread::sleep_for(20ms);
        // Never lifted again: the destructor itself has to wake the held thread and end it.
        worker.setPaused(true);
    } // must not hang
    SUCCEED();
}

} // namespace
