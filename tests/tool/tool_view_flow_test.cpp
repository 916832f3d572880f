// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tool/tool_view.h"

#include "engine/trim_engine.h"
#include "model/platform_words.h"
#include "support/media_probe.h"
#include "support/picture_similarity.h"
#include "tool/tool_view_support.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <semaphore>

namespace fs = std::filesystem;

namespace {

// A copy of a fixture under another name, in a folder of the test's own.
fs::path copyAs(const fs::path& folder, const std::string& fixtureName, const std::string& name) {
    const fs::path target = folder / name;
    // Without overwrite_existing, copy_file would fail on a copy left in the folder by an earlier
    // run.
    fs::copy_file(fixture(fixtureName), target, fs::copy_options::overwrite_existing);
    return target;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename());
    // A directory iterator gives entries in no fixed order, so they are sorted to let callers
    // compare with a literal list.
    std::sort(files.begin(), files.end());
    return files;
}

// Keeps the packets' order, so a caller that cares only about which samples are present has to
// sort the result itself.
std::vector<uint64_t> videoHashes(const std::vector<media_probe::Packet>& packets) {
    std::vector<uint64_t> hashes;
    for (const media_probe::Packet& packet : packets)
        hashes.push_back(packet.hash);
    return hashes;
}

class ToolFlowTest : public ::testing::Test, protected ToolFixture {
protected:
    // Named after the running test, so tests don't share files. It must stay declared before out,
    // which is built from it, since members are initialised in declaration order.
    const fs::path folder =
        scratchDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Exports go here and copied sources go to folder, so a listing of out shows just what an
    // export left behind.
    const fs::path out = folder / "out";

    ToolFlowTest() { fs::create_directories(out); }

    // Runs the event loop until the sheet has this title, and returns false if that takes more
    // than 60 seconds. A sheet that already has the title counts at once, so dismiss an earlier
    // one with the same title first.
    bool sheetUp(const char* title) {
        return QTest::qWaitFor([&] { return sheetTitle() == title; }, 60000);
    }
};

} // namespace

TEST_F(ToolFlowTest, FilesHandedOverDuringAnImportFollowIt) {
    // Starts at zero, so the inspection below blocks until the test calls release().
    std::binary_semaphore held{0};
    std::atomic<bool> inFirst = false;
    tool.setInspectFile([&](const fs::path& url, const std::stop_token& stop) {
        // exchange() lets one inspection of this file block and the later ones pass, until the
        // test clears the flag. Other file names stop at the first condition and leave the flag
        // alone. The 20 second limit keeps a failed assertion, which skips release(), from
        // blocking the inspection for good.
        if (url.filename() == "gop2_9s.mp4" && !inFirst.exchange(true))
            held.try_acquire_for(std::chrono::seconds(20));
        return TrimEngine::inspect(url, stop);
    });
    // Two double-clicks in a file manager, the second while the first is inspected.
    tool.importFiles({fixture("gop2_9s.mp4")});
    // Makes sure the first import is really inside its inspection before more files arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFirst.load(); }));
    tool.importFiles({fixture("Clip.MOV")});
    tool.importFiles({folder / "missing.mp4"});
    held.release();
    ASSERT_TRUE(sheetUp("Some clips couldn’t be opened"));
    // The files handed over later come after the first import's clip, and the missing one doesn't
    // hold back the good one.
    EXPECT_EQ(names(), (std::vector<std::string>{"gop2_9s.mp4", "Clip.MOV"}));
    EXPECT_TRUE(sheetDetail().startsWith("missing.mp4")) << sheetDetail().toStdString();
    workbench.sheetCancel();

    // Kept files still meet the clip limit.
    inFirst = false;
    // The project has two clips and this import brings the third, so the Clip.MOV handed over
    // meanwhile would be a fourth. It is refused, while the import already running still
    // completes.
    tool.importFiles({fixture("gop2_9s.mp4")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFirst.load(); }));
    tool.importFiles({fixture("Clip.MOV")});
    held.release();
    ASSERT_TRUE(sheetUp("Clip limit"));
    EXPECT_EQ(tool.project().clips.size(), 3u);
}

TEST_F(ToolFlowTest, FilesHandedOverDuringAnExportAreNamedOnceItsResultIsDismissed) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    struct Case {
        std::vector<fs::path> handed;
        const char* said;
    };
    const Case cases[] = {
        {{fixture("Clip.MOV")}, "PlonTrim was busy, so “Clip.MOV” wasn’t added."},
        {{fixture("Clip.MOV"), fixture("gop2_9s_again.mp4")},
         "PlonTrim was busy, so 2 videos weren’t added."},
    };
    // Gives each round its own file, saved1.mp4 and then saved2.mp4, so the second export doesn't
    // meet a taken name.
    int n = 0;
    for (const Case& row : cases) {
        desktop.saveAnswers.push_back(out / ("saved" + std::to_string(++n) + ".mp4"));
        tool.exportProject(false);
        // The files below must arrive while the export runs; otherwise they would simply be
        // imported.
        ASSERT_TRUE(workbench.busy());
        // One call per file, so the second row shows that separate hand-overs are added up into a
        // single message: one file is named, two are counted.
        for (const fs::path& file : row.handed)
            tool.importFiles({file});
        ASSERT_TRUE(sheetUp("Video saved"));
        // Lets queued events run, so a busy message that was about to replace the result would
        // show up in the next check.
        QCoreApplication::processEvents();
        EXPECT_EQ(sheetTitle(), "Video saved") << "the result comes first";
        workbench.sheetCancel();
        ASSERT_TRUE(sheetUp(row.said));
        EXPECT_EQ(sheetDetail(), "");
        workbench.sheetCancel();
        QCoreApplication::processEvents();
        EXPECT_FALSE(workbench.sheetShown()) << "said once";
        // Unlike files handed over during an import, these are dropped and not added later.
        EXPECT_EQ(tool.project().clips.size(), 1u);
    }
}

TEST_F(ToolFlowTest, TheClipLimitIsAllOrNothing) {
    const std::vector<fs::path> four = {fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4"),
                                        fixture("Clip.MOV"), fixture("size640.mp4")};
    tool.importFiles(four);
    // The refusal comes within the call itself: no import has started, so there is nothing to wait
    // for.
    EXPECT_FALSE(workbench.busy());
    EXPECT_EQ(sheetTitle(), "Clip limit");
    EXPECT_EQ(sheetDetail(), "PlonTrim joins up to 3 clips.");
    EXPECT_TRUE(tool.empty());
    workbench.sheetCancel();

    // An empty list gets the same message.
    tool.importFiles({});
    EXPECT_EQ(sheetTitle(), "Clip limit");
    workbench.sheetCancel();

    ASSERT_TRUE(import({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4")}));
    EXPECT_EQ(tool.project().clips.size(), 2u);
    // Two more where one fits: refused whole, the files not filtered by type first.
    tool.importFiles({fixture("Clip.MOV"), folder / "notes.txt"});
    EXPECT_EQ(sheetTitle(), "Clip limit");
    EXPECT_EQ(tool.project().clips.size(), 2u);
    workbench.sheetCancel();

    // Two plus one is exactly three, which is still allowed.
    ASSERT_TRUE(import({fixture("Clip.MOV")}));
    EXPECT_EQ(tool.project().clips.size(), 3u);
}

TEST_F(ToolFlowTest, FailedFilesAreReportedAfterTheOthersAreAdded) {
    const fs::path notes = folder / "notes.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import looks at it.
    std::ofstream(notes) << "not a video\n";
    ASSERT_TRUE(import({fixture("gop2_9s.mp4"), notes, fixture("Clip.MOV")}));
    EXPECT_EQ(names(), (std::vector<std::string>{"gop2_9s.mp4", "Clip.MOV"}));
    // The first added clip becomes the selection and is loaded in the player, even though a later
    // clip was added too.
    EXPECT_EQ(tool.project().selected, tool.project().clips[0].id);
    EXPECT_EQ(tool.player()->currentItem(), fs::absolute(fixture("gop2_9s.mp4")));
    EXPECT_EQ(sheetTitle(), "Some clips couldn’t be opened");
    // The name appears twice because each line starts with the file's name and the reason for an
    // unsupported type contains it as well.
    EXPECT_EQ(sheetDetail(), "notes.txt: Unsupported file: notes.txt. Choose MP4, MOV, or M4V.");
}

TEST_F(ToolFlowTest, AnUnreadableSecondFileIsReportedAfterTheFirstIsSelected) {
    // A text file named like a video, and a folder named like one.
    const fs::path folderNamedLikeAVideo = folder / "folder.mp4";
    fs::create_directories(folderNamedLikeAVideo);
    ASSERT_TRUE(import({fixture("gop2_9s.mp4"), fixture("text.mp4"), folderNamedLikeAVideo}));
    EXPECT_EQ(names(), (std::vector<std::string>{"gop2_9s.mp4"}));
    EXPECT_TRUE(tool.hasSelection());
    EXPECT_EQ(sheetTitle(), "Some clips couldn’t be opened");
    const QStringList lines = sheetDetail().split('\n');
    // Stops the test before the indexing below if a line is missing. The lines follow the order in
    // which the files were handed over.
    ASSERT_EQ(lines.size(), 2) << sheetDetail().toStdString();
    // The media layer's reasons name no file: each line names its file once.
    EXPECT_EQ(lines[0], "text.mp4: The file is damaged or isn’t a video that can be read.");
    EXPECT_EQ(lines[1], "folder.mp4: This is a folder, a pipe or a device, not a file.");
    workbench.sheetCancel();

    // Every file failing adds nothing but the report.
    tool.remove(id(0));
    ASSERT_TRUE(import({fixture("text.mp4")}));
    EXPECT_TRUE(tool.empty());
    EXPECT_EQ(sheetTitle(), "Some clips couldn’t be opened");
}

TEST_F(ToolFlowTest, TheImportSheetNamesEachFileWithItsFraction) {
    std::vector<std::pair<double, QString>> shown;
    QObject::connect(&workbench, &Workbench::messageChanged, &tool, [&] {
        // Keeps just the messages of the working sheet; empty ones and those set while nothing
        // runs are not progress.
        if (workbench.busy() && !workbench.message().isEmpty())
            shown.push_back({workbench.fraction(), workbench.message()});
    });
    tool.importFiles({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4"), fixture("Clip.MOV")});
    EXPECT_TRUE(workbench.sheet() && workbench.sheet()->working);
    EXPECT_EQ(sheetTitle(), "Finding keyframes");
    ASSERT_TRUE(idle());
    // The fraction is the number of files already done over the total, reported as each file
    // begins: 0/3, 1/3, 2/3. The name therefore belongs to the file being read, not to the one
    // just finished.
    const std::vector<std::pair<double, QString>> expected = {
        {0.0, "gop2_9s.mp4"}, {1.0 / 3, "gop2_9s_again.mp4"}, {2.0 / 3, "Clip.MOV"}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(tool.project().clips.size(), 3u);
}

TEST_F(ToolFlowTest, CancellingDuringTheSecondFileAddsNothing) {
    const std::vector<std::string> before = names();
    std::binary_semaphore second{0};
    std::atomic<bool> inSecond = false;
    tool.setInspectFile([&](const fs::path& url, const std::stop_token& stop) {
        // Inspects before blocking, so the second clip has been read completely when the cancel
        // arrives and must still be thrown away, along with the first.
        TrimClip clip = TrimEngine::inspect(url, stop);
        if (url.filename() == "gop2_9s_again.mp4") {
            inSecond = true;
            second.try_acquire_for(std::chrono::seconds(20));
        }
        return clip;
    });
    tool.importFiles({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4"), fixture("Clip.MOV")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return inSecond.load(); }));
    // Cancel has to come before release(); the other way round, the import could go on to the end
    // before it was cancelled.
    workbench.sheetCancel(); // the working sheet's Cancel
    second.release();
    ASSERT_TRUE(idle());
    EXPECT_EQ(names(), before);
    EXPECT_FALSE(workbench.sheet()) << "a cancelled import closes silently";

    // Cancelled while the last file is read: still nothing.
    ASSERT_TRUE(import({fixture("Clip.MOV")}));
    const std::vector<std::string> withOne = names();
    // Cleared so that the wait below sees this import's inspection and not the earlier one's.
    inSecond = false;
    // Here the blocked file is the last, so no further file follows at which the import could
    // notice the cancel.
    tool.importFiles({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return inSecond.load(); }));
    workbench.sheetCancel();
    second.release();
    ASSERT_TRUE(idle());
    EXPECT_EQ(names(), withOne);
}

TEST_F(ToolFlowTest, TheSavePanelProposesANameFromTheFirstClip) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files; // fixture, name
        QString expected;
    };
    // One clip gives "Trimmed", several give "Joined", and the base name is the first clip's. A
    // first clip ending in .MOV proposes .mov in lower case; .mp4 and .m4v propose .mp4, whatever
    // the other clips are.
    const std::vector<Case> cases = {
        {{{"gop2_9s.mp4", "clip.mp4"}}, "clip Trimmed.mp4"},
        {{{"Clip.MOV", "A.MOV"}, {"gop2_9s.mp4", "b.mp4"}, {"gop2_9s_again.mp4", "c.mp4"}},
         "A Joined.mov"},
        {{{"gop2_9s.mp4", "holiday.m4v"}, {"gop2_9s_again.mp4", "b.mp4"}}, "holiday Joined.mp4"},
    };
    for (const Case& row : cases) {
        // Starts each row from an empty project. Index 0 is right every time because the remaining
        // clips move up.
        while (!tool.empty())
            tool.remove(id(0));
        std::vector<fs::path> files;
        for (const auto& [source, name] : row.files)
            files.push_back(copyAs(folder, source, name));
        ASSERT_TRUE(import(files));
        // An empty answer stands for a cancelled panel: the proposed name is recorded, but no
        // export starts.
        desktop.saveAnswers.push_back(std::nullopt);
        tool.exportProject(false);
        ASSERT_FALSE(desktop.saveRequests.empty());
        EXPECT_EQ(desktop.saveRequests.back().proposedName, row.expected);
        EXPECT_EQ(desktop.saveRequests.back().extensions, (std::vector<std::string>{"mov", "mp4"}));
        EXPECT_FALSE(workbench.busy());
    }
}

TEST_F(ToolFlowTest, CompatibleClipsExportAtOnceByCopyingTheirSamples) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4"), fixture("gop2_9s_again.mp4")}));
    // The cut at 4 s falls on a keyframe, so whole samples can be copied: 5 s of the first clip,
    // then 2 s of the second.
    tool.setStart(0, 4);
    tool.setEnd(1, 2);
    desktop.saveAnswers.push_back(out / "joined.mp4");
    tool.prepareExport();
    EXPECT_EQ(desktop.saveRequests.size(), 1u) << "no question first";
    ASSERT_TRUE(sheetUp("Video saved"));
    EXPECT_EQ(sheetDetail(), "joined.mp4");
    EXPECT_EQ(workbench.sheet()->actionTitle, PlatformWords::revealSavedFile);
    // The listing also shows that no temporary file stays beside the result.
    EXPECT_EQ(filesIn(out), (std::vector<fs::path>{"joined.mp4"}));

    // The samples are the sources' own: 4-9 s of the first, then 0-2 s of the second.
    const media_probe::File written = media_probe::probe(out / "joined.mp4");
    const int video = written.streamOf(AVMEDIA_TYPE_VIDEO);
    std::vector<uint64_t> expected = videoHashes(
        media_probe::packetsShownWithin(fixture("gop2_9s.mp4"), AVMEDIA_TYPE_VIDEO, 4, 9));
    const std::vector<uint64_t> second = videoHashes(
        media_probe::packetsShownWithin(fixture("gop2_9s_again.mp4"), AVMEDIA_TYPE_VIDEO, 0, 2));
    expected.insert(expected.end(), second.begin(), second.end());
    std::vector<uint64_t> got = videoHashes(written.packetsOf(video));
    // Sorting both sides compares which samples were written and how often, not the order in which
    // they are stored.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);

    workbench.sheetAction();
    // The reveal may come after the action returns, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.revealed.empty(); }));
    EXPECT_EQ(desktop.revealed, (std::vector<fs::path>{out / "joined.mp4"}));
}

TEST_F(ToolFlowTest, IncompatibleClipsAskFirstAndReencodeWhenJoinedAnyway) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4"), fixture("size640.mp4")}));
    tool.setEnd(0, 2);
    tool.setEnd(1, 2);
    // Taken from the engine, so the expected sheet text below follows its wording.
    const std::vector<std::string> lines = TrimEngine::incompatibilities(tool.project().clips);
    ASSERT_EQ(lines.size(), 1u);
    tool.prepareExport();
    EXPECT_TRUE(desktop.saveRequests.empty());
    EXPECT_EQ(sheetTitle(), "These clips use different settings");
    EXPECT_EQ(sheetDetail(), QString::fromStdString(lines[0]) +
                                 "\n\nJoining anyway re-encodes the video and takes longer.");
    EXPECT_EQ(workbench.sheet()->actionTitle, "Join anyway (slower)");

    // Declining does nothing.
    workbench.sheetCancel();
    EXPECT_TRUE(desktop.saveRequests.empty());
    EXPECT_FALSE(workbench.busy());

    tool.prepareExport();
    // The answer must be queued before the action, since accepting the question is what opens the
    // save panel.
    desktop.saveAnswers.push_back(out / "joined.mov");
    workbench.sheetAction();
    ASSERT_TRUE(sheetUp("Video saved"));
    EXPECT_EQ(sheetDetail(), "joined.mov");
    const media_probe::File written = media_probe::probe(out / "joined.mov");
    // The chosen .mov extension decides the container; the brand is four characters long, padded
    // with two spaces.
    EXPECT_EQ(written.majorBrand, "qt  ");
    const int video = written.streamOf(AVMEDIA_TYPE_VIDEO);
    // A negative index would turn into a huge one in the cast below.
    ASSERT_GE(video, 0);
    // One common frame (the first clip's), every picture encoded anew.
    const media_probe::Stream& stream = written.streams[static_cast<size_t>(video)];
    EXPECT_EQ(stream.width, 320);
    EXPECT_EQ(stream.height, 240);
    std::vector<uint64_t> source = videoHashes(
        media_probe::packetsShownWithin(fixture("size640.mp4"), AVMEDIA_TYPE_VIDEO, 0, 2));
    // A copied sample would keep its hash, so no match with the second clip's source packets means
    // its pictures were encoded again.
    for (uint64_t hash : videoHashes(written.packetsOf(video)))
        EXPECT_EQ(std::count(source.begin(), source.end(), hash), 0);
}

TEST_F(ToolFlowTest, ATakenNameSavesUnderTheNumberedNameAndRevealsThatFile) {
    ASSERT_TRUE(import({fixture("Clip.MOV")}));
    // Takes the name before the export, so saving has to step aside to "clip 2.mov".
    std::ofstream(out / "clip.mov") << "already here";
    desktop.saveAnswers.push_back(out / "clip.mov");
    tool.prepareExport();
    ASSERT_TRUE(sheetUp("Video saved"));
    EXPECT_EQ(sheetDetail(), "clip 2.mov");
    // "clip 2.mov" sorts first because a space comes before a dot.
    EXPECT_EQ(filesIn(out), (std::vector<fs::path>{"clip 2.mov", "clip.mov"}));
    workbench.sheetAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.revealed.empty(); }));
    // The file revealed is the one really written, not the name the panel returned.
    EXPECT_EQ(desktop.revealed, (std::vector<fs::path>{out / "clip 2.mov"}));
}

TEST_F(ToolFlowTest, ExportPausesAPlayingPreviewButACancelledPanelDoesNot) {
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    tool.togglePlayback();
    ASSERT_TRUE(tool.playing());
    desktop.saveAnswers.push_back(std::nullopt);
    tool.prepareExport();
    // Pausing waits for a chosen destination, so backing out of the panel leaves the preview
    // running.
    EXPECT_TRUE(tool.playing());
    EXPECT_FALSE(workbench.busy());

    desktop.saveAnswers.push_back(out / "clip.mp4");
    tool.prepareExport();
    // Checked right after the call: the preview pauses as the export starts, not when it ends.
    EXPECT_FALSE(tool.playing());
    EXPECT_TRUE(workbench.busy());
    EXPECT_EQ(tool.player()->currentItem(), fs::absolute(fixture("gop2_9s.mp4")))
        << "the player keeps its item";
    // Lets the export finish before the test and its folder's users go away.
    ASSERT_TRUE(sheetUp("Video saved"));
}

TEST_F(ToolFlowTest, AVanishedDestinationEndsInASheetWithNothingWritten) {
    const fs::path names = folder / "ünïcode name with spaces.mp4";
    ASSERT_TRUE(import({copyAs(folder, "gop2_9s.mp4", names.filename().string())}));
    // The local path called names hides the fixture's method, hence this->.
    const std::vector<std::string> before = this->names();
    // Never created. The export must fail rather than make the folder, which the exists() check
    // below confirms.
    const fs::path gone = folder / "gone";
    desktop.saveAnswers.push_back(gone / "clip.mp4");
    tool.prepareExport();
    ASSERT_TRUE(sheetUp("Couldn’t finish"));
    EXPECT_FALSE(sheetDetail().isEmpty());
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(this->names(), before);
    EXPECT_EQ(tool.project().clips[0].start.seconds(), 0);
}

TEST_F(ToolFlowTest, FrameCutsReachTheExportAsFrames) {
    // 30 frames a second, keyframes every 2 s: frames 31 up to 200 lie between keyframes.
    ASSERT_TRUE(import({fixture("gop2_9s.mp4")}));
    tool.setSnapping(false);
    // 31.2 / 30 is 1.04 s, inside frame 31, which is shown from about 1.033 to 1.067 s. The small
    // excess over a whole frame keeps the time clear of rounding at the boundary.
    tool.setStart(0, 31.2 / 30);
    // This lies inside frame 200, and the end is exclusive, so frames 31 to 199 remain: 200 - 31 =
    // 169 pictures, numbered 0 to 168 in the written file.
    tool.setEnd(0, 200.2 / 30);
    desktop.saveAnswers.push_back(out / "exact.mp4");
    tool.prepareExport();
    EXPECT_EQ(desktop.saveRequests.size(), 1u) << "nothing to say before the panel";
    ASSERT_TRUE(sheetUp("Video saved"));

    const media_probe::Decoded written = media_probe::decodeVideo(out / "exact.mp4", {0, 168});
    EXPECT_EQ(written.frames, 169);
    EXPECT_EQ(written.errors, 0);
    const media_probe::Decoded source =
        media_probe::decodeVideo(fixture("gop2_9s.mp4"), {30, 31, 199, 200});
    ASSERT_EQ(written.pictures.size(), 2u);
    ASSERT_EQ(source.pictures.size(), 4u);
    // The first picture is frame 31 (not the one before), the last frame 199.
    EXPECT_GE(lumaSsim(written.pictures[0], source.pictures[1]), 0.99);
    // Neighbouring frames can look so alike that both would pass 0.99, so the right one must also
    // match better than its neighbour.
    EXPECT_GT(lumaSsim(written.pictures[0], source.pictures[1]),
              lumaSsim(written.pictures[0], source.pictures[0]));
    EXPECT_GE(lumaSsim(written.pictures[1], source.pictures[2]), 0.99);
    EXPECT_GT(lumaSsim(written.pictures[1], source.pictures[2]),
              lumaSsim(written.pictures[1], source.pictures[3]));
}

TEST_F(ToolFlowTest, ClipsWhoseFrameCutsCannotBeKeptSnapAfterAMessageEach) {
    // HEVC, keyframes every 2 s: the frame cuts at 0.5 s and 2.5 s snap to 0 and 2 s.
    ASSERT_TRUE(import(
        {copyAs(folder, "hevc.mov", "first.mov"), copyAs(folder, "hevc.mov", "second.mov")}));
    tool.setSnapping(false);
    tool.setStart(0, 0.51);
    tool.setStart(1, 2.51);
    // Saved before the export, to show at the end that snapping didn't change the project.
    const CMTime exactStart = tool.project().clips[0].start;
    desktop.saveAnswers.push_back(out / "joined.mov");
    tool.prepareExport();
    for (const char* name : {"first.mov", "second.mov"}) {
        const std::string message = std::string("Exact cuts aren’t possible for “") + name +
                                    "”, so its cuts snap to keyframes.";
        ASSERT_TRUE(sheetUp(message.c_str()));
        EXPECT_EQ(sheetDetail(), "");
        EXPECT_FALSE(workbench.sheet()->hasAction());
        EXPECT_TRUE(desktop.saveRequests.empty()) << "the panel waits for every message";
        // Dismissing this message carries on to the next one, and after the last to the save
        // panel; it doesn't call off the export.
        workbench.sheetCancel();
    }
    ASSERT_TRUE(sheetUp("Video saved"));
    EXPECT_EQ(desktop.saveRequests.size(), 1u);

    // The same file as the clips cut at the keyframes at 0 and 2 s make.
    std::vector<TrimClip> snapped = tool.project().clips;
    // Builds the expected clips by hand from a copy of the project: the starts move back to the
    // keyframes before them, and the ends stay as they were.
    snapped[0].start = snapped[0].keyframes[0];
    snapped[1].start = snapped[1].keyframes[1];
    ASSERT_EQ(snapped[1].start.seconds(), 2);
    for (TrimClip& clip : snapped)
        clip.exact = false;
    TrimEngine::exportClips(snapped, out / "snapped.mov", false, {});
    const auto videoOf = [](const fs::path& file) {
        const media_probe::File written = media_probe::probe(file);
        return videoHashes(written.packetsOf(written.streamOf(AVMEDIA_TYPE_VIDEO)));
    };
    // Neither list is sorted, so the samples must match in order as well.
    EXPECT_EQ(videoOf(out / "joined.mov"), videoOf(out / "snapped.mov"));
    // The project keeps the frames the user chose.
    EXPECT_EQ(tool.project().clips[0].start, exactStart);
    EXPECT_TRUE(tool.project().clips[0].exact);
}

TEST_F(ToolFlowTest, AJoinAnywayKeepsFrameCutsWithoutAWord) {
    // The re-encoding join decodes each clip from the keyframe before its start: frame cuts
    // stay where they are, with nothing to say before the panel.
    ASSERT_TRUE(import({fixture("gop2_9s.mp4"), fixture("size640.mp4")}));
    tool.setSnapping(false);
    // At 30 frames a second, 0.51 s is inside frame 15 and 3.51 s inside frame 105. With the end
    // left out that gives 90 frames.
    tool.setStart(0, 0.51);
    tool.setEnd(0, 3.51);
    tool.setEnd(1, 2);
    tool.prepareExport();
    // The settings question must come straight away, with no message about exact cuts before it.
    ASSERT_EQ(sheetTitle(), "These clips use different settings");
    desktop.saveAnswers.push_back(out / "joined.mp4");
    workbench.sheetAction();
    ASSERT_TRUE(sheetUp("Video saved"));
    EXPECT_EQ(desktop.saveRequests.size(), 1u);
    // 0.5-3.5 s of the first (the frames shown at 0.51 s and, left out, at 3.51 s), then
    // 0-2 s of the second.
    const media_probe::File written = media_probe::probe(out / "joined.mp4");
    const int video = written.streamOf(AVMEDIA_TYPE_VIDEO);
    ASSERT_GE(video, 0);
    // The tolerance is wider than one frame (about 0.033 s), so this alone would miss a cut that
    // is one frame off; the count below catches it, 90 frames plus 60.
    EXPECT_NEAR(written.streams[static_cast<size_t>(video)].duration, 5, 0.05);
    EXPECT_EQ(written.packetsOf(video).size(), 150u);
}
