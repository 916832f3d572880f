// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/stage_pipeline.h"

#include "platform/base/cancellation.h"
#include "platform/media/export/reencode/work_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A producer that would fill the queue for ever, and whatever `consume` does with it.
void runTwoStages(StagePipeline& pipeline, WorkQueue<int>& queue,
                  const std::function<void()>& consume) {
    pipeline.onStop([&] { queue.close(); });
    pipeline.start([&] {
        for (int i = 0;; ++i) {
            pipeline.throwIfStopped();
            if (!queue.push(i))
                throw CancellationError();
        }
    });
    pipeline.run(consume);
}

TEST(StagePipeline, TheFirstFailureStopsEveryStageAndIsWhatFinishThrows) {
    WorkQueue<int> queue(2);
    StagePipeline pipeline({});
    runTwoStages(pipeline, queue, [&] {
        queue.pop();
        throw std::runtime_error("the encoder failed");
    });
    // The producer, blocked on a full queue, is woken and stops; its cancellation does not
    // hide the failure that caused it.
    try {
        pipeline.finish();
        FAIL() << "finish returned";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the encoder failed");
        EXPECT_EQ(dynamic_cast<const CancellationError*>(&error), nullptr);
    }
    EXPECT_TRUE(pipeline.stopped());
}

TEST(StagePipeline, AStopRequestEndsTheRunAsCancelled) {
    std::stop_source source;
    WorkQueue<int> queue(2);
    StagePipeline pipeline(source.get_token());
    runTwoStages(pipeline, queue, [&] {
        for (int received = 0; queue.pop(); ++received) {
            if (received == 10)
                source.request_stop();
            pipeline.throwIfStopped();
        }
    });
    EXPECT_THROW(pipeline.finish(), CancellationError);
}

TEST(StagePipeline, AStageCutShortIsNeverASuccess) {
    // Nobody asked to stop, but a stage ended early: the output would be incomplete.
    WorkQueue<int> queue(2);
    StagePipeline pipeline({});
    runTwoStages(pipeline, queue, [&] { throw CancellationError(); });
    EXPECT_THROW(pipeline.finish(), CancellationError);
}

TEST(StagePipeline, StagesThatEndNormallyFinishNormally) {
    WorkQueue<int> queue(2);
    StagePipeline pipeline({});
    pipeline.onStop([&] { queue.close(); });
    int sum = 0;
    pipeline.start([&] {
        for (int i = 1; i <= 100; ++i)
            queue.push(i);
        queue.close();
    });
    pipeline.run([&] {
        while (std::optional<int> value = queue.pop())
            sum += *value;
    });
    EXPECT_NO_THROW(pipeline.finish());
    EXPECT_EQ(sum, 5050);
}

TEST(StagePipeline, LeavingTheScopeEarlyStopsAndJoinsTheStages) {
    WorkQueue<int> queue(2);
    bool producerEnded = false;
    {
        StagePipeline pipeline({});
        pipeline.onStop([&] { queue.close(); });
        pipeline.start([&] {
            while (queue.push(0)) {
            }
            producerEnded = true;
        });
        // No finish: an exception between start and finish unwinds through here.
    }
    EXPECT_TRUE(producerEnded);
}

} // namespace
