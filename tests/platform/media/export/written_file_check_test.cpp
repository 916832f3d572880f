// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/written_file_check.h"

#include "platform/media/export/passthrough/passthrough_export.h"

#include "support/export_composition.h"
#include "support/fixtures.h"
#include "support/media_probe.h"
#include "support/process.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Runs one passthrough export into a scratch folder named after the test and hands back the path.
// The file handle and the progress object are local, so both are gone before a caller opens the
// result. No cancel or extra setting is passed; a failed export shows up as an exception in the
// calling test.
fs::path exported(const std::string& test, const std::vector<ExportPiece>& pieces,
                  MovieFileType type = MovieFileType::MPEG4, const char* name = "out.mp4") {
    const fs::path out = scratchDirectory(test) / name;
    const CreatedFile file(out);
    ExportProgress progress;
    exportPassthrough({compositionOfPieces(pieces), std::nullopt, file, type}, progress, {});
    return out;
}

// The same counts from every packet, bytes and all, as an independent reader sees them.
std::vector<SampleTally> tallyOfEveryPacket(const fs::path& file) {
    const media_probe::File probed = media_probe::probe(file);
    std::vector<SampleTally> tallies;
    for (const media_probe::Stream& stream : probed.streams) {
        // Each stream gets a counter of its own, since its packet times are counted in that
        // stream's time base.
        SampleCounter counter(stream.timeBase);
        for (const media_probe::Packet& packet : probed.packetsOf(stream.index))
            counter.add(packet.pts, packet.dts);
        tallies.push_back(counter.tally());
    }
    return tallies;
}

// Reading only the sample tables, not the samples, gives what a whole read gives, packet by
// packet or, for a track shown in decode order, from the index: for B-frames, open GOPs
// renumbered and marked, audio that starts late, VP9 and QuickTime.
TEST(WrittenFileCheck, ReadsBackTheTablesAsAWholeReadDoes) {
    const fs::path gop = fixture("gop2_9s.mp4");
    const fs::path openGop = fixture("hevc_open_gop.mp4");
    // The first output takes the nine seconds apart and joins them out of order: 0-2, then 6-9,
    // then 2-6, so 2 + 3 + 4 = 9 s with two joins. The open GOP piece is used twice, so its
    // samples also have to be joined to themselves.
    const std::vector<fs::path> outputs = {
        exported("written_check_joined", {{gop, 0, 2}, {gop, 6, 9}, {gop, 2, 6}}),
        exported("written_check_open_gop", {{openGop, 1.5, 4.5}, {openGop, 1.5, 4.5}}),
        exported("written_check_late", {{fixture("export_late_audio.mp4"), 0, 2}}),
        exported("written_check_vp9", {{fixture("vp9.mp4"), 1, 3}}),
        exported("written_check_mov", {{fixture("export_timecode.mov"), 0, 2}},
                 MovieFileType::QuickTimeMovie, "out.mov"),
    };
    for (const fs::path& out : outputs) {
        SCOPED_TRACE(out.parent_path().filename().string());
        const std::vector<SampleTally> whole = tallyOfEveryPacket(out);
        // One flag per track, in track order: true where the whole read found no reordering. Just
        // those tracks may be read from the index in the second pass, as their decode order is
        // also their display order.
        std::vector<bool> inDecodeOrder;
        for (const SampleTally& track : whole)
            inDecodeOrder.push_back(!track.reordered);
        // Without one such track, the second pass would ask for the same reading as the first and
        // show nothing about the index.
        EXPECT_NE(std::count(inDecodeOrder.begin(), inDecodeOrder.end(), true), 0);
        // The empty vector asks for no track from the index, so the first pass goes packet by
        // packet; the second turns the index on for the flagged tracks.
        for (const std::vector<bool>& fromIndex : {std::vector<bool>{}, inDecodeOrder}) {
            const std::vector<SampleTally> tables = tallyWrittenFile(out, fromIndex);
            // Stops here on a different track count, because the loop below uses one index for
            // both vectors.
            ASSERT_EQ(tables.size(), whole.size());
            for (size_t i = 0; i < tables.size(); ++i) {
                // The size is tested before the flag is read, as the vector of the first pass is
                // empty.
                SCOPED_TRACE("track " + std::to_string(i + 1) +
                             (i < fromIndex.size() && fromIndex[i] ? " from the index" : ""));
                // Two empty tallies would agree with each other, so each track must also hold
                // something.
                EXPECT_GT(tables[i].samples, 0);
                EXPECT_EQ(tables[i].samples, whole[i].samples);
                EXPECT_EQ(tables[i].firstPts, whole[i].firstPts);
                EXPECT_EQ(tables[i].lastPts, whole[i].lastPts);
                EXPECT_EQ(tables[i].durationBeforeLast, whole[i].durationBeforeLast);
            }
        }
        // Feeds the independent tallies to the check itself, which has to accept them as what was
        // written.
        EXPECT_NO_THROW(checkWrittenFile(out, whole));
    }
}

// The tracks the muxer adds of its own are expected as asked for: a timecode track of one
// sample, and chapters where they were written, to the millisecond the chapter track keeps.
TEST(WrittenFileCheck, TheMuxersOwnTracksAreExpectedAsAskedFor) {
    const fs::path timed = exported("written_check_timecode", {{fixture("timecode_25.mov"), 0, 2}},
                                    MovieFileType::QuickTimeMovie, "out.mov");
    const fs::path marked =
        exported("written_check_chapters", {{fixture("chapters_subtitles.mp4"), 0, 4}});
    std::vector<SampleTally> timedTracks = tallyWrittenFile(timed);
    std::vector<MovieChapter> chapters;
    std::vector<SampleTally> markedTracks = tallyWrittenFile(marked, {}, &chapters);
    // The counts must hold before the last track is dropped from each list and before the cases
    // below touch chapters 1 and 2 by index.
    ASSERT_EQ(timedTracks.size(), 3u);
    ASSERT_EQ(markedTracks.size(), 3u);
    ASSERT_EQ(chapters.size(), 3u);
    // The last track in each file is the one the muxer added. It is taken off so that the lists
    // hold what the export wrote itself, and the check has to account for the extra track through
    // MuxerAddedTracks.
    timedTracks.pop_back();
    markedTracks.pop_back();

    // File and tracks are references, not copies: the loop tells the two files apart by address,
    // so a case has to name the variables above.
    struct Case {
        const char* name;
        const fs::path& file;
        const std::vector<SampleTally>& tracks;
        std::function<void(MuxerAddedTracks&)> change;
        bool mismatch;
    };
    const Case cases[] = {
        {"a timecode as asked", timed, timedTracks, [](MuxerAddedTracks&) {}, false},
        {"a timecode not asked for", timed, timedTracks,
         [](MuxerAddedTracks& added) { added.timecode = false; }, true},
        {"chapters as asked", marked, markedTracks, [](MuxerAddedTracks&) {}, false},
        {"a start a millisecond off", marked, markedTracks,
         [](MuxerAddedTracks& added) {
             // A thousandth of the denominator is one millisecond when the time base is 1/den: at
             // 1/1000 that is 1 tick. This much is within what the check forgives.
             added.chapters[1].start += added.chapters[1].timeBase.den / 1000;
         },
         false},
        {"a start 5 ms off", marked, markedTracks,
         [](MuxerAddedTracks& added) {
             // By the same reckoning den / 200 is 5 ms, or 5 ticks at 1/1000, which is beyond
             // rounding and must be refused.
             added.chapters[1].start += added.chapters[1].timeBase.den / 200;
         },
         true},
        {"another title", marked, markedTracks,
         [](MuxerAddedTracks& added) { added.chapters[2].title = "Credits"; }, true},
        {"a chapter fewer", marked, markedTracks,
         [](MuxerAddedTracks& added) { added.chapters.pop_back(); }, true},
        {"no chapters asked for", marked, markedTracks,
         [](MuxerAddedTracks& added) { added.chapters.clear(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MuxerAddedTracks added;
        // Starts from what each file really holds, a timecode for one and the chapters read back
        // for the other; the case then changes this fresh copy, so no case affects the next.
        added.timecode = &c.file == &timed;
        if (&c.file == &marked)
            added.chapters = chapters;
        c.change(added);
        if (c.mismatch)
            EXPECT_THROW(checkWrittenFile(c.file, c.tracks, added), WrittenFileMismatch);
        else
            EXPECT_NO_THROW(checkWrittenFile(c.file, c.tracks, added));
    }
}

// Every way a file can differ from what was written into it is told, with the track; times
// compare as instants, whatever the time base they are counted in.
TEST(WrittenFileCheck, EveryDifferenceFromTheWrittenTracksIsAMismatch) {
    const fs::path source = fixture("gop2_9s.mp4");
    const fs::path out = exported("written_check_differences", {{source, 2, 6}});
    const std::vector<SampleTally> read = tallyWrittenFile(out);
    // The cases below change tallies 0 and 1 by index, so both tracks must be there.
    ASSERT_EQ(read.size(), 2u);

    // A case alters the expected tallies, never the file. Directions are therefore turned round:
    // raising an expected time makes the file look as if it had been read back early, lowering it
    // makes the file look late.
    struct Case {
        const char* name;
        std::function<void(std::vector<SampleTally>&)> change;
        bool mismatch;
    };
    const Case cases[] = {
        {"as written", [](std::vector<SampleTally>&) {}, false},
        {"the same instants in a finer time base",
         [](std::vector<SampleTally>& tallies) {
             // Three times the denominator makes a tick a third as long, so three times the count
             // is the same instant: 30 ticks of 1/600 and 90 ticks of 1/1800 are both 0.05 s. All
             // the time fields have to be scaled together.
             for (SampleTally& tally : tallies) {
                 tally.timeBase.den *= 3;
                 tally.firstPts *= 3;
                 tally.lastPts *= 3;
                 tally.durationBeforeLast *= 3;
             }
         },
         false},
        {"a sample more", [](auto& tallies) { tallies[1].samples += 1; }, true},
        {"shown a tick earlier", [](auto& tallies) { tallies[0].firstPts -= 1; }, true},
        {"ending a tick later", [](auto& tallies) { tallies[1].lastPts += 1; }, true},
        {"lasting a tick longer", [](auto& tallies) { tallies[0].durationBeforeLast += 1; }, true},
        {"a track more", [](auto& tallies) { tallies.push_back(tallies.back()); }, true},
        // The muxer states a late track's start in milliseconds, rounding down.
        {"all of a track read back half a millisecond early",
         [](auto& tallies) {
             // Half a millisecond in ticks, rounded down: 24 at 1/48000, 22 at 1/44100. First and
             // last move together, so the track keeps its length and is merely shifted, which the
             // check allows within the muxer's rounding.
             const int64_t half = tallies[1].timeBase.den / 2000;
             tallies[1].firstPts += half;
             tallies[1].lastPts += half;
         },
         false},
        {"all of a track read back two milliseconds early",
         [](auto& tallies) {
             // Two milliseconds, or 96 ticks at 1/48000: more than rounding down to a whole
             // millisecond can take away.
             const int64_t two = tallies[1].timeBase.den / 500;
             tallies[1].firstPts += two;
             tallies[1].lastPts += two;
         },
         true},
        {"all of a track read back half a millisecond late",
         [](auto& tallies) {
             // The same half millisecond the other way. Rounding down can bring a start forward
             // but not push it back, so the tolerance is one-sided. The next case moves the first
             // sample without the last, which is no shift of the whole track and is refused too.
             const int64_t half = tallies[1].timeBase.den / 2000;
             tallies[1].firstPts -= half;
             tallies[1].lastPts -= half;
         },
         true},
        {"its first sample alone read back half a millisecond early",
         [](auto& tallies) { tallies[1].firstPts += tallies[1].timeBase.den / 2000; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SampleTally> written = read;
        c.change(written);
        if (c.mismatch)
            EXPECT_THROW(checkWrittenFile(out, written), WrittenFileMismatch);
        else
            EXPECT_NO_THROW(checkWrittenFile(out, written));
    }
    // Looks at the wording alone; that an extra sample throws is already required by the case
    // above. Index 1 has to be reported as track 2, since the message counts from one.
    try {
        std::vector<SampleTally> written = read;
        written[1].samples += 1;
        checkWrittenFile(out, written);
    } catch (const WrittenFileMismatch& error) {
        EXPECT_NE(std::string(error.what()).find("track 2"), std::string::npos) << error.what();
    }
}

// A file cut short, whether its tables went with the cut or still list samples past its end.
TEST(WrittenFileCheck, AFileCutShortIsAMismatch) {
    // The same folder name as the export below, so the remuxed copy lies beside the file it came
    // from.
    const fs::path folder = scratchDirectory("written_check_cut");
    const fs::path source = fixture("gop2_9s.mp4");
    const fs::path tablesLast = exported("written_check_cut", {{source, 0, 4}});
    const std::vector<SampleTally> written = tallyWrittenFile(tablesLast);
    const fs::path tablesFirst = folder / "faststart.mp4";
    // Copies the streams unchanged while faststart moves the tables to the front. Cutting the end
    // of this copy then costs samples and leaves the tables, the opposite of the muxer's own
    // layout.
    ASSERT_EQ(runProcess({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", tablesLast.string(),
                          "-c", "copy", "-movflags", "faststart", tablesFirst.string()})
                  .exitCode,
              0);
    // The copy is tallied for itself, and must pass while whole, so that the failure after the cut
    // can come from nothing but the cut.
    const std::vector<SampleTally> writtenFirst = tallyWrittenFile(tablesFirst);
    ASSERT_NO_THROW(checkWrittenFile(tablesFirst, writtenFirst));
    const std::vector<std::pair<fs::path, std::vector<SampleTally>>> files = {
        {tablesLast, written}, {tablesFirst, writtenFirst}};
    for (const auto& [file, tallies] : files) {
        SCOPED_TRACE(file.filename().string());
        // Drops the last quarter: 4,000,000 bytes become 3,000,000. The tallies were taken before
        // this, as the cut changes the file in place.
        fs::resize_file(file, fs::file_size(file) * 3 / 4);
        EXPECT_THROW(checkWrittenFile(file, tallies), WrittenFileMismatch);
    }
}

// The MPEG-4 muxer leaves out a sample that holds nothing; the writer's own check tells.
TEST(WrittenFileCheck, TheWriterFailsWhenTheMuxerLeavesASampleOut) {
    const fs::path out = scratchDirectory("written_check_empty_sample") / "out.mp4";
    const CreatedFile file(out);
    ExportProgress progress;
    // Passing needs this one exception type out of the export itself: a normal return reaches
    // ADD_FAILURE, and another exception leaves the test and fails it.
    try {
        exportPassthrough({compositionOfPieces({{fixture("empty_audio_sample.mp4"), 0, 3}}),
                           std::nullopt, file, MovieFileType::MPEG4},
                          progress, {});
        ADD_FAILURE() << "a sample went missing unnoticed";
    } catch (const WrittenFileMismatch& error) {
        // The audio is the second track, and the message must name it by its number from one.
        EXPECT_NE(std::string(error.what()).find("track 2"), std::string::npos) << error.what();
    }
}

} // namespace
