// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbench/workbench.h"

#include "engine/files/tool_error.h"
#include "model/video_types.h"
#include "platform/base/cancellation.h"
#include "support/qt/bracketing_translator.h"
#include "support/qt/scripted_desktop.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <future>
#include <semaphore>

namespace {

using Urls = Workbench::Urls;

// Runs the Workbench without a window, against a desktop whose answers the tests script. No
// receiver is registered at the start, so tests can look at files that are still waiting and
// choose when delivery begins. The desktop is declared first because the workbench is built on it
// and must not outlive it.
class WorkbenchTest : public ::testing::Test {
protected:
    ScriptedDesktop desktop;
    Workbench workbench{desktop};
    // One entry for each call of the receiver, so its size counts deliveries and not files.
    std::vector<Urls> deliveries;

    // Files that are already waiting arrive during this call, so tests can check `deliveries` on
    // the next line without running the event loop.
    void registerReceiver() {
        workbench.registerOpen([this](const Urls& urls) { deliveries.push_back(urls); });
    }
};

// An operation held at a gate until the test opens it.
struct Gate {
    // Starts at zero, so the work blocks in acquire() until the test releases it. A release that
    // comes first is kept, so the order of the two does not matter.
    std::binary_semaphore open{0};
    // Goes the other way: the work releases it to tell the test that it is running. Tests that
    // don't depend on that moment leave it alone.
    std::binary_semaphore started{0};
};

} // namespace

TEST_F(WorkbenchTest, PendingFilesWaitAndArriveInOneCallInArrivalOrder) {
    workbench.open({"/a.mp4", "/b.mov"});
    // An empty list adds nothing to what waits and does not cause a delivery of its own later.
    workbench.open({});
    workbench.open({"/c.m4v"});
    EXPECT_TRUE(deliveries.empty());

    registerReceiver();
    // Two non-empty calls to open() became one delivery, with their lists joined in the order they
    // came.
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0], (Urls{"/a.mp4", "/b.mov", "/c.m4v"}));

    // Nothing waits any more: a second receiver is not called.
    int secondCalls = 0;
    workbench.registerOpen([&](const Urls&) { ++secondCalls; });
    EXPECT_EQ(secondCalls, 0);
}

TEST_F(WorkbenchTest, OpenWithReceiverPassesListsUnchangedEvenEmpty) {
    registerReceiver();
    EXPECT_TRUE(deliveries.empty()) << "an empty pending list is not delivered";
    // The repeated path and the text file must come through as they are: open() neither removes
    // duplicates nor filters by type.
    workbench.open({"/x.mp4", "/x.mp4", "/notes.txt"});
    // With a receiver in place an empty list is passed on as a call of its own, unlike an empty
    // list that arrives while nobody listens.
    workbench.open({});
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0], (Urls{"/x.mp4", "/x.mp4", "/notes.txt"}));
    EXPECT_TRUE(deliveries[1].empty());
}

TEST_F(WorkbenchTest, NewReceiverReplacesTheOldOne) {
    int oldCalls = 0;
    workbench.registerOpen([&](const Urls&) { ++oldCalls; });
    registerReceiver();
    workbench.open({"/a.mp4"});
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(deliveries.size(), 1u);
}

TEST_F(WorkbenchTest, ReportAndConfirmMakeFreshSheetsThatReplaceEachOther) {
    QSignalSpy changes(&workbench, &Workbench::sheetChanged);
    workbench.report("Title", "Detail");
    ASSERT_TRUE(workbench.sheet());
    // A copy, because the next report replaces the record in the workbench and its id is still
    // needed for comparison.
    const WorkSheet first = *workbench.sheet();
    EXPECT_EQ(first.title, "Title");
    EXPECT_EQ(first.detail, "Detail");
    EXPECT_FALSE(first.working);
    EXPECT_TRUE(first.actionTitle.isEmpty());
    EXPECT_FALSE(first.hasAction());
    EXPECT_EQ(first.dismissTitle(), "Done");

    workbench.report("Title", "Detail");
    EXPECT_NE(workbench.sheet()->id, first.id) << "same text, another presentation";

    int actions = 0;
    workbench.confirm("Video saved", "Clip.mp4", "Reveal", [&] { ++actions; });
    // Only a reference, so it is good just as long as no other sheet replaces this one.
    const WorkSheet& question = *workbench.sheet();
    EXPECT_EQ(question.actionTitle, "Reveal");
    EXPECT_TRUE(question.hasAction());
    EXPECT_EQ(question.dismissTitle(), "Cancel");
    EXPECT_EQ(actions, 0);
    // Two reports and one question: one signal for each new sheet, even where the text is the same
    // as before.
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(WorkbenchTest, AcceptsTheVideoTypes) {
    EXPECT_EQ(workbench.accepts(), videoTypes());
}

TEST_F(WorkbenchTest, PickDeliversConfirmedFilesAndIgnoresCancel) {
    // Each panel takes the next answer in turn: the first gives two files, and the second,
    // nullopt, stands for a cancelled panel.
    desktop.openAnswers = {Urls{"/b.mov", "/a.mp4"}, std::nullopt};
    workbench.pick();
    EXPECT_TRUE(deliveries.empty());
    registerReceiver();
    ASSERT_EQ(deliveries.size(), 1u) << "picked files wait like opened ones";
    EXPECT_EQ(deliveries[0], (Urls{"/b.mov", "/a.mp4"}));

    workbench.pick();
    // Still one delivery: a cancelled panel does not reach the receiver, not even as an empty
    // list.
    EXPECT_EQ(deliveries.size(), 1u);
    // Both panels were really shown, so the missing second delivery comes from the cancel and not
    // from a pick that never asked.
    ASSERT_EQ(desktop.openRequests.size(), 2u);
    EXPECT_EQ(desktop.openRequests[0], (std::vector<std::string>{"mp4", "mov", "m4v"}));
}

TEST_F(WorkbenchTest, PickURLsReturnsTheChoiceOrNone) {
    desktop.openAnswers = {Urls{"/a.mp4"}, std::nullopt};
    EXPECT_EQ(workbench.pickURLs(), (std::optional<Urls>(Urls{"/a.mp4"})));
    EXPECT_EQ(workbench.pickURLs(), std::nullopt);
    // Registering would hand over anything that waits, so an empty result shows that pickURLs()
    // left nothing behind.
    registerReceiver();
    EXPECT_TRUE(deliveries.empty()) << "pickURLs delivers nothing itself";
}

TEST_F(WorkbenchTest, PerformShowsTheWorkingSheetThenCallsFinishedWithBusyAndSheetCleared) {
    Gate gate;
    std::thread::id workerThread;
    bool finishedRan = false;
    // This and the next flag start at the opposite of the expected value, so the checks at the end
    // fail unless the callback really changed them.
    bool busyWhenFinished = true;
    bool sheetWhenFinished = true;
    workbench.perform(
        "Finding keyframes",
        [&](std::stop_token, const ProgressCallback&) {
            workerThread = std::this_thread::get_id();
            // Keeps the operation running while the test examines the working sheet; without it
            // the work could end before those checks.
            gate.open.acquire();
            return std::string("value");
        },
        [&](std::string value) {
            finishedRan = true;
            EXPECT_EQ(value, "value");
            // The work runs on another thread, but its result is handed back on the application's
            // thread, where it may touch the workbench and the UI.
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            // Both states are captured inside the callback, because the point is that they are
            // already cleared when it begins, not some time later.
            busyWhenFinished = workbench.busy();
            sheetWhenFinished = workbench.sheet().has_value();
        });

    EXPECT_TRUE(workbench.busy());
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Finding keyframes");
    EXPECT_TRUE(workbench.sheet()->working);
    EXPECT_TRUE(workbench.sheet()->detail.isEmpty());
    EXPECT_FALSE(workbench.sheet()->hasAction());
    EXPECT_TRUE(workbench.indeterminate());
    EXPECT_EQ(workbench.statusText(), "Preparing…");

    gate.open.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finishedRan; }));
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_FALSE(busyWhenFinished);
    EXPECT_FALSE(sheetWhenFinished);
    EXPECT_FALSE(workbench.busy());
}

TEST_F(WorkbenchTest, ProgressFromAnyThreadArrivesInOrderAndStaysAfterTheEnd) {
    bool finished = false;
    std::vector<std::pair<QVariant, QString>> seen;
    // Takes a snapshot at every signal, so updates that follow each other quickly can be checked
    // one by one and not just the last.
    QObject::connect(&workbench, &Workbench::messageChanged,
                     [&] { seen.emplace_back(workbench.progressValue(), workbench.message()); });
    workbench.perform(
        "Exporting video",
        [](std::stop_token, const ProgressCallback& progress) {
            progress(std::nullopt, "Reading");
            // Another thread may report too, each call one update.
            std::thread([&] { progress(0.25, "Copying original media…"); }).join();
            // The join above ends the other thread's call before this one starts, which is what
            // makes the expected order of reports certain.
            progress(0.5, "Still copying");
            progress(std::nullopt, "Finishing");
        },
        [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));

    // Four reports give four signals. Nothing is merged, and starting the operation adds none, as
    // the message was already empty.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[0].first.isValid());
    EXPECT_EQ(seen[0].second, "Reading");
    EXPECT_DOUBLE_EQ(seen[1].first.toDouble(), 0.25);
    EXPECT_EQ(seen[2].second, "Still copying");
    EXPECT_FALSE(seen[3].first.isValid()) << "no fraction makes the bar indeterminate again";
    // The last message outlives the operation. It is the next perform() that clears it, as checked
    // below.
    EXPECT_EQ(workbench.message(), "Finishing");
    EXPECT_TRUE(workbench.indeterminate());

    // The next operation starts from a clean status.
    Gate gate;
    bool second = false;
    workbench.perform(
        "Again", [&](std::stop_token, const ProgressCallback&) { gate.open.acquire(); },
        [&] { second = true; });
    // Checked while the gate holds the new operation, so the empty message comes from the start of
    // perform() and not from a report.
    EXPECT_TRUE(workbench.message().isEmpty());
    EXPECT_EQ(workbench.statusText(), "Preparing…");
    gate.open.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second; }));
}

TEST_F(WorkbenchTest, SecondPerformWhileRunningIsDroppedSilently) {
    Gate gate;
    bool firstFinished = false;
    bool secondStarted = false;
    bool secondFinished = false;
    workbench.perform(
        "First",
        [&](std::stop_token, const ProgressCallback& progress) {
            // Reported before the permit is released, so the update is already on its way when the
            // test goes on.
            progress(0.4, "First at work");
            gate.started.release();
            gate.open.acquire();
            return 1;
        },
        [&](int) { firstFinished = true; });
    gate.started.acquire();
    // acquire() above blocks this thread without running its event loop; the wait here lets the
    // queued report arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workbench.message() == "First at work"; }));
    // The id tells whether the sheet was replaced, which an equal title alone could not.
    const Uuid firstSheet = workbench.sheet()->id;

    workbench.perform(
        "Second",
        [&](std::stop_token, const ProgressCallback&) {
            secondStarted = true;
            return 2;
        },
        [&](int) { secondFinished = true; });
    // The second call must leave everything as it was: the same sheet, message and fraction. Its
    // work must not be kept for later either, which the end of the test checks.
    EXPECT_EQ(workbench.sheet()->id, firstSheet);
    EXPECT_EQ(workbench.sheet()->title, "First");
    EXPECT_EQ(workbench.message(), "First at work");
    EXPECT_EQ(workbench.progress(), 0.4);

    gate.open.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstFinished; }));
    // Time for a second operation to start if it had been queued behind the first instead of
    // dropped.
    QTest::qWait(50);
    EXPECT_FALSE(secondStarted);
    EXPECT_FALSE(secondFinished);
}

TEST_F(WorkbenchTest, CancelKeepsTheSheetUntilTheOperationStopsThenClosesSilently) {
    Gate gate;
    bool finished = false;
    workbench.perform(
        "Exporting video",
        [&](std::stop_token stop, const ProgressCallback&) {
            gate.started.release();
            gate.open.acquire();
            // Leaves the work by an exception, so the return below is not reached and there is no
            // value to hand to the finished callback.
            throwIfCancelled(stop);
            return 0;
        },
        [&](int) { finished = true; });
    // Makes sure the operation is under way, so the cancel meets running work and not work that
    // has yet to begin.
    gate.started.acquire();

    // On a working sheet this only asks the operation to stop. On a message or a question the same
    // call takes the sheet down at once.
    workbench.sheetCancel(); // Escape on the working sheet
    EXPECT_TRUE(workbench.busy());
    ASSERT_TRUE(workbench.sheet());
    EXPECT_TRUE(workbench.sheet()->working);

    gate.open.release();
    // Waits for the busy state to end, because the finished callback of a cancelled operation is
    // not called and could not signal the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workbench.busy(); }));
    EXPECT_FALSE(workbench.sheet()) << "cancellation shows no message";
    EXPECT_FALSE(finished);
}

TEST_F(WorkbenchTest, FailuresBecomeCouldntFinishWithTheirText) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString detail;
    };
    const std::vector<Case> cases = {
        {"tool error", [] { throw ToolError("Couldn’t read the video track."); },
         "Couldn’t read the video track."},
        {"platform error", [] { throw std::runtime_error("Permission denied"); },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool finished = false;
        // The work refers to `c` and `finished` directly, so each round has to wait for its
        // operation to end before it moves on. From the second round on, the failure sheet of the
        // round before is still up, and perform() replaces it.
        workbench.perform(
            "Working", [&](std::stop_token, const ProgressCallback&) { c.fail(); },
            [&] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !workbench.busy(); }));
        ASSERT_TRUE(workbench.sheet());
        // Either kind of exception gets the same title, and its own text becomes the detail.
        EXPECT_EQ(workbench.sheet()->title, "Couldn’t finish");
        EXPECT_EQ(workbench.sheet()->detail, c.detail);
        EXPECT_FALSE(workbench.sheet()->working);
        EXPECT_FALSE(workbench.sheet()->hasAction());
        EXPECT_FALSE(finished);
    }
}

// Under a translation, the workbench's own texts, the program's error messages and its
// progress texts are shown translated. (A library's message has no entry in a catalogue
// and shows as it came.)
TEST_F(WorkbenchTest, ShowsTheProgramsTextsTranslated) {
    // Wraps translated texts of the three named contexts in square brackets, so brackets in a
    // result show that the text went through translation. It has to live for the whole test.
    const BracketingTranslator translator({"Workbench", "ToolError", "Progress"});
    EXPECT_EQ(workbench.statusText(), "[Preparing…]");
    std::vector<QString> messages;
    QObject::connect(&workbench, &Workbench::messageChanged,
                     [&] { messages.push_back(workbench.message()); });
    const struct {
        const char* name;
        std::function<void()> fail;
        QString detail;
    } cases[] = {
        {"tool error", [] { throw ToolError("There are no clips to export."); },
         "[There are no clips to export.]"},
        {"unknown error", [] { throw 7; }, "[An unknown error occurred.]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each round; otherwise the second could pass on the message recorded in the
        // first.
        messages.clear();
        workbench.perform(
            "Working",
            [&](std::stop_token, const ProgressCallback& progress) {
                // The work reports the untranslated text; the brackets are expected only in what
                // the workbench shows.
                progress(0.5, "Copying original media…");
                c.fail();
            },
            [] {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !workbench.busy(); }));
        ASSERT_TRUE(workbench.sheet());
        // The title "Working" comes from the caller, while this one is the workbench's own text
        // and so is translated. An exception that carries no text, here a thrown 7, gets a general
        // detail, which is translated too.
        EXPECT_EQ(workbench.sheet()->title, "[Couldn’t finish]");
        EXPECT_EQ(workbench.sheet()->detail, c.detail);
        // Searched for rather than taken by position, as clearing the previous operation's message
        // may be recorded as well.
        EXPECT_NE(std::find(messages.begin(), messages.end(), "[Copying original media…]"),
                  messages.end());
        workbench.sheetCancel();
    }
}

TEST_F(WorkbenchTest, AnOperationThatIgnoresCancelStillFinishes) {
    Gate gate;
    std::optional<int> result;
    workbench.perform(
        "Stubborn",
        [&](std::stop_token, const ProgressCallback&) {
            gate.open.acquire();
            return 7;
        },
        [&](int value) { result = value; });
    // The stop is requested while the work is held at the gate, so it is already in force when the
    // 7 is returned. A cancel by itself discards nothing: a result that still comes back is
    // delivered.
    workbench.cancel();
    gate.open.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 7);
}

TEST_F(WorkbenchTest, AReportWhileRunningReplacesTheWorkingSheetAndCloseswithIt) {
    Gate gate;
    bool finished = false;
    workbench.perform(
        "Working", [&](std::stop_token, const ProgressCallback&) { gate.open.acquire(); },
        [&] { finished = true; });
    // Allowed while busy: it takes over the place of the working sheet but does not touch the
    // operation.
    workbench.report("Some clips couldn’t be opened", "a.mp4");
    EXPECT_FALSE(workbench.sheet()->working);
    EXPECT_TRUE(workbench.busy()) << "the operation goes on";

    gate.open.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    // The end of the operation clears whichever sheet is up, so the message goes too, although
    // nobody dismissed it.
    EXPECT_FALSE(workbench.sheet());
}

TEST_F(WorkbenchTest, FinishedMayStartAnotherOperationOrAskAQuestion) {
    bool secondFinished = false;
    workbench.perform(
        "First", [](std::stop_token, const ProgressCallback&) { return 1; },
        [&](int) {
            // Accepted and not dropped as a second operation, because the busy state was cleared
            // before this callback was called.
            workbench.perform(
                "Second", [](std::stop_token, const ProgressCallback&) { return 2; },
                [&](int) {
                    secondFinished = true;
                    workbench.confirm("Video saved", "Clip.mp4", "Reveal", [] {});
                });
            // Still inside the first callback. The second operation's own callback needs a later
            // turn of this thread's event loop, so its sheet is sure to be up here, however
            // quickly its work ends.
            EXPECT_TRUE(workbench.busy());
            EXPECT_EQ(workbench.sheet()->title, "Second");
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondFinished; }));
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Video saved") << "finished's own sheet stays";
}

TEST_F(WorkbenchTest, PanelsAreRefusedWhileBusy) {
    Gate gate;
    bool finished = false;
    workbench.perform(
        "Working", [&](std::stop_token, const ProgressCallback&) { gate.open.acquire(); },
        [&] { finished = true; });
    registerReceiver();
    workbench.pick();
    // The same answer as for a cancelled panel, so a caller can't tell the two apart by the
    // result.
    EXPECT_EQ(workbench.pickURLs(), std::nullopt);
    // The desktop records each request, so an empty list shows that it was not even asked, rather
    // than asked and cancelled.
    EXPECT_TRUE(desktop.openRequests.empty()) << "no panel while busy";
    gate.open.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
}

TEST_F(WorkbenchTest, SheetButtonsAnswerTheWorkbench) {
    // "Cancel" on a question closes it without running the action.
    int actions = 0;
    workbench.confirm("Join anyway?", "They differ.", "Join anyway (slower)", [&] { ++actions; });
    workbench.sheetCancel();
    EXPECT_FALSE(workbench.sheet());
    // An action would run on a later turn, so the event loop must run before its absence means
    // anything.
    QTest::qWait(20);
    EXPECT_EQ(actions, 0);

    // The action runs on the next turn, after the question is down, and may show a sheet.
    bool sheetGoneWhenRun = false;
    workbench.confirm("Video saved", "Clip.mp4", "Reveal", [&] {
        ++actions;
        sheetGoneWhenRun = !workbench.sheet().has_value();
        // The sheet shown from within the action must survive it, which works because the question
        // was taken down first.
        workbench.report("Next", "");
    });
    workbench.sheetAction();
    // The question closes within the call, and the action follows once the event loop runs.
    EXPECT_FALSE(workbench.sheet());
    EXPECT_EQ(actions, 0) << "not run inline";
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions == 1; }));
    EXPECT_TRUE(sheetGoneWhenRun);
    EXPECT_EQ(workbench.sheet()->title, "Next");

    // "Done" takes a message down.
    workbench.sheetCancel();
    EXPECT_FALSE(workbench.sheet());

    // What follows a message runs once it is down, on the next turn, and may show the next
    // one; a message replaced by another sheet never runs it.
    int followed = 0;
    workbench.report("First", "", [&] {
        ++followed;
        sheetGoneWhenRun = !workbench.sheet().has_value();
        workbench.report("Second", "", [&] { ++followed; });
    });
    // Must do nothing at all: it neither closes the message nor starts what follows it.
    workbench.sheetAction(); // a message has no action button
    EXPECT_EQ(workbench.sheet()->title, "First");
    workbench.sheetCancel();
    EXPECT_EQ(followed, 0) << "not run inline";
    ASSERT_TRUE(QTest::qWaitFor([&] { return followed == 1; }));
    EXPECT_TRUE(sheetGoneWhenRun);
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Second");
    // Replaces "Second" before it is dismissed, so that message's follow-up is discarded with it.
    // The count stays at 1, where running it would make it 2.
    workbench.report("Replacing", "");
    workbench.sheetCancel();
    QTest::qWait(20);
    EXPECT_EQ(followed, 1);
}

// Stands outside the fixture because the workbench has to be destroyed in the middle of the test,
// while the desktop it uses lives on.
TEST(WorkbenchLifetime, DestroyingTheWorkbenchStopsAndWaitsForItsOperation) {
    ScriptedDesktop desktop;
    std::promise<void> stopped;
    auto workbench = std::make_unique<Workbench>(desktop);
    workbench->perform(
        "Working",
        [&](std::stop_token stop, const ProgressCallback& progress) {
            // Ends only on a stop request, which nothing in the test makes directly, so it must
            // come from the destruction of the workbench.
            while (!stop.stop_requested()) {
                progress(std::nullopt, "spinning");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Set on the way out of the work, before the exception, so a ready future means the
            // loop has ended.
            stopped.set_value();
            throw CancellationError();
        },
        [] { FAIL() << "a cancelled operation never finishes"; });
    // Lets the work start and some of its reports arrive, so the workbench is destroyed in the
    // middle of a busy operation.
    QTest::qWait(20);
    workbench.reset();
    // A wait of zero seconds only looks: the future is ready here because reset() did not return
    // before the work had stopped.
    EXPECT_EQ(stopped.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
    QTest::qWait(20); // the queued reports of a gone Workbench are dropped
}
