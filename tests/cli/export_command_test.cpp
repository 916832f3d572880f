// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/command_line.h"
#include "cli/export_arguments.h"
#include "engine/trim_engine.h"
#include "platform/media/export/created_file.h"

#include "support/clip_builder.h"
#include "support/export_composition.h"
#include "support/export_process.h"
#include "support/file_systems.h"
#include "support/fixtures.h"
#include "support/media_probe.h"
#include "support/public_folder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <sys/mount.h>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that can't be opened gives an empty string and no
// error, so check that the file was written before relying on a comparison.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every name under `folder`, hidden ones too, with the size of each file.
std::vector<std::string> everythingIn(const fs::path& folder) {
    std::vector<std::string> found;
    // A missing folder gives the same empty list as an empty one, so a caller can't tell the two
    // apart from the result.
    if (!fs::exists(folder))
        return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Names are relative to the folder, so an expected list can be written out as
        // "plontrim/in-flight" wherever the scratch folder lies.
        std::string line = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file())
            line += " (" + std::to_string(entry.file_size()) + " bytes)";
        found.push_back(line);
    }
    // Directory iteration has no defined order. Sorting lets two listings be compared with ==, as
    // is done before and after a later start.
    std::sort(found.begin(), found.end());
    return found;
}

// Removes what is inside but keeps the folder itself, because it may be the mount point of a test
// file system, which can't be removed while mounted.
void emptyFolder(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

// One export's surroundings, each folder fresh: where it stages, where its journal lives,
// where its outputs go, and where the programs' own outputs are kept.
struct ExportPlaces {
    fs::path temporary, runtime, outputs, logs;

    explicit ExportPlaces(const fs::path& root)
        : temporary(root / "tmp"), runtime(root / "runtime"), outputs(root / "outputs"),
          logs(root / "logs") {
        // Cases reuse the same root one after another, so whatever the last one left is cleared
        // first. Making a second ExportPlaces on a root deletes the files of the first.
        fs::remove_all(root);
        for (const fs::path& folder : {temporary, runtime, outputs, logs})
            fs::create_directories(folder);
    }

    // The variables for one child process. TMPDIR and XDG_RUNTIME_DIR keep it away from the real
    // folders of whoever runs the tests. An empty pauseAt leaves the pause variable out
    // altogether, so that the process runs through without stopping.
    std::vector<std::pair<std::string, std::string>> environment(const std::string& pauseAt,
                                                                 bool named) const {
        std::vector<std::pair<std::string, std::string>> variables = {
            {"TMPDIR", temporary.string()}, {"XDG_RUNTIME_DIR", runtime.string()}};
        if (!pauseAt.empty())
            variables.emplace_back("PLONTRIM_TEST_PAUSE_AT", pauseAt);
        if (named)
            variables.emplace_back("PLONTRIM_TEST_NAMED_FILES", "1");
        return variables;
    }

    // A start of the command line tool that does no export: what a later run finds.
    ProcessResult startAgain(const fs::path& source, bool named) const {
        // Uses the same temporary and runtime folders as the earlier run, since that is where its
        // leftovers and journal are found. No pause is asked for, so resume() here just gives the
        // result of a run that goes to its end.
        PausableProcess later({PLONTRIM_CLI, "check", source.string()}, environment("", named),
                              logs.string());
        return later.resume();
    }
};

TEST(ExportArguments, ReadsSecondsAndMinutes) {
    struct Case {
        const char* text;
        // Empty when the text isn't a time.
        std::optional<double> seconds;
    };
    // Parts are worth 60 times the one to their right: 1:01:02.5 is 3600 + 60 + 2.5 = 3662.5. A
    // fraction is read in the last part but refused in an earlier one, and seconds after a colon
    // stay below 60. A minus sign applies to the whole time, so -0:05 is -5. 1e400 is too large
    // for a double and is refused like text that isn't a number.
    const Case cases[] = {{"12", 12},
                          {"12.5", 12.5},
                          {"0", 0},
                          {"1:02.50", 62.5},
                          {"0:59", 59},
                          {"1:01:02.5", 3662.5},
                          {"", std::nullopt},
                          {"1:2:3", 3723}, // hours, minutes and seconds, as the help says
                          {"-1", -1},      // read, to be refused with the clip it misses
                          {"-0:05", -5},
                          {"-", std::nullopt},
                          {"--1", std::nullopt},
                          {"1:60", std::nullopt},
                          {"1.5:00", std::nullopt},
                          {"abc", std::nullopt},
                          {"1:", std::nullopt},
                          {"nan", std::nullopt},
                          {"1e400", std::nullopt}};
    // Two empty optionals compare equal, so this one line covers both the times that are read and
    // those that are refused.
    for (const Case& c : cases)
        EXPECT_EQ(parseTimeArgument(c.text), c.seconds) << c.text;
}

// A --start or --end goes to the nearest --in before it, so the first clip here gets just an end
// and the second just a start. --reencode and --out belong to the whole export and may stand
// before or after the clips.
TEST(ExportArguments, TrimPointsBelongToTheClipBeforeThem) {
    const ExportArguments parsed =
        parseExportArguments({"--reencode", "--in", "a.mp4", "--end", "4", "--in", "b.mov",
                              "--start", "1:00", "--out", "x.mp4"});
    EXPECT_TRUE(parsed.reencode);
    EXPECT_EQ(parsed.out, fs::path("x.mp4"));
    ASSERT_EQ(parsed.clips.size(), 2u);
    EXPECT_EQ(parsed.clips[0].file, "a.mp4");
    EXPECT_EQ(parsed.clips[0].start, std::nullopt);
    ASSERT_TRUE(parsed.clips[0].end);
    EXPECT_EQ(parsed.clips[0].end->seconds, 4.0);
    ASSERT_TRUE(parsed.clips[1].start);
    EXPECT_EQ(parsed.clips[1].start->seconds, 60.0);
    // The text is kept as typed beside the parsed value, because the refusals quote it: "--start
    // 1:00", not "--start 60".
    EXPECT_EQ(parsed.clips[1].start->text, "1:00");

    // In order: no clip at all, a trim point before any clip, an option without its value, a time
    // that can't be read, the same point given twice for one clip, an unknown option, and two
    // destinations.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"--start", "1", "--in", "a.mp4"},
        {"--in"},
        {"--in", "a.mp4", "--start", "soon"},
        {"--in", "a.mp4", "--end", "1", "--end", "2"},
        {"--in", "a.mp4", "--frobnicate"},
        {"--out", "a", "--out", "b", "--in", "a.mp4"},
    };
    for (const auto& arguments : wrong)
        EXPECT_THROW(parseExportArguments(arguments), UsageError) << arguments.size();
}

// Parsing accepts these times; they are refused once the clip's length is known.
// checkTrimArguments throws a UsageError whose text must match in full, including the number and
// length of the clip.
TEST(ExportArguments, RefusesTimesOutsideTheClipOrOutOfOrder) {
    struct Case {
        std::optional<std::string> start, end;
        std::string message; // empty: the request is inside the clip
    };
    // Keyframes every 2 s of a 9 s clip.
    const std::string clip = "clip 2 (0:09.00)";
    // The order of the checks shows in the messages. With 1 and -0:01 the end is also before the
    // start, but being before the beginning is reported first. With 20 and 30 both are past the
    // end, and the start is the one named. The huge values must not wrap around: 1e18 seconds
    // counted in 600ths would be 6e20, while a signed 64-bit integer stops near 9.2e18. An end
    // equal to the clip's length is accepted; a start there is not.
    const Case cases[] = {
        {"6", "2", "--start 6 is not before --end 2 in " + clip},
        {"8", "1", "--start 8 is not before --end 1 in " + clip},
        {"2", "2", "--start 2 is not before --end 2 in " + clip},
        {"20", "30", "--start 20 is past the end of " + clip},
        {"1e16", {}, "--start 1e16 is past the end of " + clip},
        {"1e18", {}, "--start 1e18 is past the end of " + clip},
        {{}, "9223372036854775807", "--end 9223372036854775807 is past the end of " + clip},
        {{}, "1e18", "--end 1e18 is past the end of " + clip},
        {"-1", {}, "--start -1 is before the beginning of " + clip},
        {"1", "-0:01", "--end -0:01 is before the beginning of " + clip},
        {"9", {}, "--start 9 leaves nothing before the end of " + clip},
        {{}, "0", "--end 0 is not after the start of " + clip + ", at 0:00.00"},
        {"0", "9", ""},
        {"8.99", {}, ""},
        {{}, "0.01", ""},
        {"4", "4.5", ""},
    };
    // The last number is the end of the clip and not a keyframe.
    const TrimClip gop2 = clipWithKeyframeSeconds({0, 2, 4, 6, 8, 9});
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--in", "clip.mp4"};
        // A point the case leaves out must be absent from the arguments, since "no start given" is
        // a different request from any value, and gets a different message: compare "--end 0"
        // alone with "--start 1 --end -0:01".
        for (const auto& [option, text] : {std::pair{"--start", c.start}, {"--end", c.end}})
            if (text) {
                arguments.push_back(option);
                arguments.push_back(*text);
            }
        // There is one --in, so the front clip is the one under test. The 2 passed to the check is
        // simply the number its messages show.
        const ExportClipArgument argument = parseExportArguments(arguments).clips.front();
        if (c.message.empty()) {
            EXPECT_NO_THROW(checkTrimArguments(gop2, 2, argument)) << arguments.size();
            continue;
        }
        // The exception is caught by hand because its text is compared. Getting past the call
        // means the times were accepted, which is reported as a failure of its own.
        try {
            checkTrimArguments(gop2, 2, argument);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// Each point moves to the nearest keyframe, or to the clip's end for an end point. 2.9 is 0.9 from
// 2 and 1.1 from 4, so it becomes 2; 4.6 is 0.4 from the end at 5 and becomes 5. The start is
// settled first and the end must then lie after it: with 4 and 1, the start takes 4 and leaves 5
// as the one place for the end.
TEST(ExportArguments, SnapsWithinTheHandlesWindows) {
    struct Case {
        std::optional<double> start, end;
        double expectedStart, expectedEnd;
    };
    // Keyframes at 0, 2, 4 and the end at 5.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0, 5},
        {2.9, 4.6, 2, 5},
        {3, std::nullopt, 2, 5}, // a tie goes to the earlier keyframe
        {9, std::nullopt, 4, 5}, // the start stays below the end
        {std::nullopt, 0, 0, 2}, // the end stays above the start
        {4, 1, 4, 5},            // the end is snapped after the new start
    };
    for (const Case& c : cases) {
        // snapTrim changes the clip in place, so each case needs a fresh one.
        TrimClip clip = clipWithKeyframeSeconds({0, 2, 4, 5});
        snapTrim(clip, c.start, c.end);
        EXPECT_EQ(clip.start.seconds(), c.expectedStart);
        EXPECT_EQ(clip.end.seconds(), c.expectedEnd);
    }
}

// An exact point becomes the time of the frame on screen at that moment, with no regard to
// keyframes. The end's frame is the first one left out, so the clip runs up to that frame's time.
TEST(ExportArguments, ExactPointsAreFramesAndTheEndsFrameIsLeftOut) {
    EXPECT_TRUE(parseExportArguments({"--exact", "--in", "a.mp4"}).exact);
    EXPECT_FALSE(parseExportArguments({"--in", "a.mp4"}).exact);
    // The two options are independent: one chooses where to cut, the other whether to encode
    // again.
    const ExportArguments both = parseExportArguments({"--exact", "--reencode", "--in", "a.mp4"});
    EXPECT_TRUE(both.exact && both.reencode);
    struct Case {
        // With frames 0.25 s apart, 2.9 falls in the frame shown from 2.75 to 3, so the start is
        // 2.75. An end of 3.1 falls in the frame at 3, which is also the start; that would leave
        // an empty clip, so the end stays at 5.
        std::optional<double> start, end;
        double expectedStart, expectedEnd;
    };
    // Keyframes at 0, 2 and 4, the end at 5; a frame every quarter second.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0, 5},
        {2.9, 4.6, 2.75, 4.5}, // the frames shown at those times
        {1, 1.3, 1, 1.25},
        {std::nullopt, 5, 0, 5}, // the clip's end
        {4.9, std::nullopt, 4.75, 5},
        {3, 3.1, 3, 5}, // no frame after the start before 3.1: the end stays
    };
    for (const Case& c : cases) {
        TrimClip clip = clipWithKeyframeSeconds({0, 2, 4, 5});
        // Frame times in 600ths of a second: 150/600 is a quarter second. The twenty frames run
        // from 0 to 4.75, so the clip's end at 5 is not itself a frame, and a start of 4.9 gives
        // 4.75.
        for (int quarter = 0; quarter < 20; ++quarter)
            clip.frames.push_back(CMTime::make(quarter * 150, 600));
        exactTrim(clip, c.start, c.end);
        EXPECT_TRUE(clip.exact);
        EXPECT_EQ(clip.start.seconds(), c.expectedStart);
        EXPECT_EQ(clip.end.seconds(), c.expectedEnd);
    }
}

// A destination is completed from the first clip: its name, then "Trimmed" for one clip or
// "Joined" for several, and an extension that follows the first clip's. A file path given with
// --out is used as it stands.
TEST(ExportArguments, SuggestsTheToolsNameInTheFirstClipsFolderOrTheFolderGiven) {
    const fs::path folder = scratchDirectory("export_arguments_destination");
    // This folder has to exist on disk, because without a trailing slash nothing in the path
    // itself says that it is a folder. "/x/new/" doesn't exist and counts as one because of its
    // slash.
    fs::create_directory(folder / "existing");
    const std::string existing = (folder / "existing").string();
    struct Case {
        std::vector<std::string> arguments;
        fs::path destination;
    };
    // For the long name, " Trimmed.mov" takes 12 bytes, so 243 of the 250 letters remain: 243 + 12
    // = 255.
    const Case cases[] = {
        {{"--in", "/videos/Beach.MOV"}, "/videos/Beach Trimmed.mov"},
        {{"--in", "/videos/holiday.m4v", "--in", "/b/Beach.MOV"}, "/videos/holiday Joined.mp4"},
        {{"--in", "clip.mp4"}, "clip Trimmed.mp4"},
        {{"--out", "/x/out.mov", "--in", "/videos/a.mp4"}, "/x/out.mov"},
        {{"--out", existing, "--in", "/videos/a.mp4"}, folder / "existing" / "a Trimmed.mp4"},
        {{"--out", "/x/new/", "--in", "/videos/a.mp4"}, "/x/new/a Trimmed.mp4"},
        // A long first name is shortened as the tool's suggestion is, to fit 255 bytes.
        {{"--in", "/videos/" + std::string(250, 'a') + ".MOV"},
         "/videos/" + std::string(243, 'a') + " Trimmed.mov"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportDestination(parseExportArguments(c.arguments)), c.destination)
            << c.destination;
}

// Runs the command inside the test process, with string streams in place of standard output and
// error, from the arguments to the finished file.
TEST(ExportCommand, ExportsAndPrintsTheInstalledPath) {
    const fs::path folder = scratchDirectory("export_command_writes");
    // The source is copied because no --out is given: the result lands beside the first clip, and
    // that must not be the shared fixtures folder.
    const fs::path source = folder / "clip.mp4";
    fs::copy_file(fixture("gop2_9s.mp4"), source);
    std::ostringstream out, err;
    // The same file is used twice with different trims. With keyframes every 2 s, 2.4 goes back to
    // 2, and 5, halfway between 4 and 6, goes to the earlier 4. In the second clip 1.5 goes up to
    // 2.
    const int status = runCommandLine({"export", "--in", source.string(), "--start", "2.4", "--end",
                                       "5", "--in", source.string(), "--end", "0:01.5"},
                                      out, err);
    ASSERT_EQ(status, 0) << err.str();
    const fs::path written = folder / "clip Joined.mp4";
    // Standard output holds the path and nothing else; the clip lines and progress all go to the
    // error stream.
    EXPECT_EQ(out.str(), written.string() + "\n");
    // What the keyframes made of each request comes first.
    EXPECT_EQ(err.str().find("clip 1: 0:02.00 – 0:04.00\nclip 2: 0:00.00 – 0:02.00\n"), 0u)
        << err.str();
    EXPECT_NE(err.str().find("Copying original media…"), std::string::npos);
    // 2 to 4 s, then 0 to 2 s.
    const media_probe::File probed = media_probe::probe(written);
    const auto video = probed.packetsOf(probed.streamOf(AVMEDIA_TYPE_VIDEO));
    // The two pieces are 2 s each. The tolerance is a little more than one frame at 30 a second,
    // about 0.033 s.
    EXPECT_NEAR(video.back().endSeconds(), 4.0, 0.04);
}

// Frames, the end's own left out; a clip that cannot be cut so is said to snap, and does.
TEST(ExportCommand, ExactCutsAtFramesOrSaysWhyTheySnap) {
    const fs::path folder = scratchDirectory("export_command_exact");
    std::ostringstream out, err;
    const fs::path exact = folder / "exact.mp4";
    // Neither time is a keyframe of this clip, so a snapped cut would print other times and fail
    // the check that follows.
    ASSERT_EQ(runCommandLine({"export", "--exact", "--out", exact.string(), "--in",
                              fixture("gop2_9s.mp4").string(), "--start", "1.5", "--end", "3.2"},
                             out, err),
              0)
        << err.str();
    EXPECT_EQ(err.str().find("clip 1: 0:01.50 – 0:03.20\n"), 0u) << err.str();
    const media_probe::File probed = media_probe::probe(exact);
    const auto video = probed.packetsOf(probed.streamOf(AVMEDIA_TYPE_VIDEO));
    EXPECT_EQ(video.size(), 51u); // frames 45 to 95 at 30 fps
    // The cut begins between keyframes, at 1.5 s, so the right number of packets doesn't prove
    // that they can be decoded. Decoding the whole file does.
    EXPECT_EQ(media_probe::ffmpegDecodeErrors(exact), "");

    // New streams for each run, because the checks below look for their text at the very start of
    // the error output.
    std::ostringstream hevcOut, hevcErr;
    const fs::path snapped = folder / "snapped.mov";
    // Being unable to cut exactly is not a failure: the export ends with status 0 after saying so.
    // The notice must come before the clip line, which shows the snapped times: 0.5 goes to 0 and
    // 2.5 to 2.
    ASSERT_EQ(runCommandLine({"export", "--exact", "--out", snapped.string(), "--in",
                              fixture("hevc.mov").string(), "--start", "0.5", "--end", "2.5"},
                             hevcOut, hevcErr),
              0)
        << hevcErr.str();
    EXPECT_EQ(hevcErr.str().find("Exact cuts aren’t possible for “hevc.mov”, so its cuts snap to "
                                 "keyframes.\nclip 1: 0:00.00 – 0:02.00\n"),
              0u)
        << hevcErr.str();
    EXPECT_TRUE(fs::exists(snapped));

    // Re-encoded, any codec is cut at its frames.
    std::ostringstream reencodedOut, reencodedErr;
    const fs::path reencoded = folder / "reencoded.mp4";
    ASSERT_EQ(
        runCommandLine({"export", "--exact", "--reencode", "--out", reencoded.string(), "--in",
                        fixture("hevc.mov").string(), "--start", "0.5", "--end", "2.5"},
                       reencodedOut, reencodedErr),
        0)
        << reencodedErr.str();
    EXPECT_EQ(reencodedErr.str().find("clip 1: 0:00.50 – 0:02.50\n"), 0u) << reencodedErr.str();
    const media_probe::File written = media_probe::probe(reencoded);
    // 0.5 to 2.5 s is 2 s, or 60 frames at 30 a second. The snapped copy above is also 2 s long,
    // so it is the printed times that tell the two apart.
    EXPECT_EQ(written.packetsOf(written.streamOf(AVMEDIA_TYPE_VIDEO)).size(), 60u);
}

// An encoder's gradual refresh marks P pictures that only begin a refresh as sync samples;
// decoded from one, the pictures up to the next refresh come out damaged or not at all. A
// copy snaps to the picture that starts clean; an exact cut, copied or re-encoded, decodes
// from it, so its first picture is the source's as decoded from the start.
TEST(ExportCommand, AGradualRefreshIsCutOnlyWhereItDecodesClean) {
    const fs::path folder = scratchDirectory("export_command_refresh");
    const fs::path source = fixture("h264_intra_refresh.mp4");
    const struct {
        const char* what;
        // Options put before the clip. None means a copy that snaps to keyframes.
        std::vector<std::string> mode;
        const char* start;
        const char* end;
        // The line that must open the error output, with the times after snapping or exact
        // cutting.
        const char* clip;
        // The end's frame is left out: 3.5 s is frame 105 and 2.2 s is frame 66, so 105 - 66 = 39
        // frames, and likewise 48 - 39 = 9 for the shorter cut. The copy goes back to 0 and on to
        // 4 s, which is the whole source.
        size_t frames;
        // Which picture of the source the first written one must look like, counted from 0: 2.2 s
        // is 66 and 1.3 s is 39.
        int firstSourceFrame; // at 30 frames a second
    } cases[] = {
        {"a copy", {}, "2.2", "3", "clip 1: 0:00.00 – 0:04.00\n", 120, 0},
        {"an exact cut after two refreshes",
         {"--exact"},
         "2.2",
         "3.5",
         "clip 1: 0:02.20 – 0:03.50\n",
         39,
         66},
        {"an exact cut within the first refresh",
         {"--exact"},
         "1.3",
         "1.6",
         "clip 1: 0:01.30 – 0:01.60\n",
         9,
         39},
        {"an exact re-encode after two refreshes",
         {"--exact", "--reencode"},
         "2.2",
         "3.5",
         "clip 1: 0:02.20 – 0:03.50\n",
         39,
         66},
    };
    // Decoded from its beginning, the source gives clean pictures to compare with. The count must
    // be right before going on, because the cases pick pictures by their index.
    const media_probe::Decoded original = media_probe::decodeVideo(source);
    ASSERT_EQ(original.pictures.size(), 120u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path written = folder / (std::string(c.what) + ".mp4");
        std::vector<std::string> arguments{"export"};
        arguments.insert(arguments.end(), c.mode.begin(), c.mode.end());
        arguments.insert(arguments.end(), {"--out", written.string(), "--in", source.string(),
                                           "--start", c.start, "--end", c.end});
        std::ostringstream out, err;
        ASSERT_EQ(runCommandLine(arguments, out, err), 0) << err.str();
        EXPECT_EQ(err.str().find(c.clip), 0u) << err.str();
        EXPECT_EQ(media_probe::ffmpegDecodeErrors(written), "");
        const media_probe::File probed = media_probe::probe(written);
        // Packets are what the file stores and decoded frames are what comes out of it. Both must
        // match: extra packets would mean lead-in pictures were kept, and fewer frames would mean
        // that some can't be decoded.
        EXPECT_EQ(probed.packetsOf(probed.streamOf(AVMEDIA_TYPE_VIDEO)).size(), c.frames);
        const media_probe::Decoded decoded = media_probe::decodeVideo(written);
        EXPECT_EQ(decoded.frames, static_cast<int>(c.frames));
        EXPECT_EQ(decoded.errors, 0);
        // Stops here if nothing was decoded, since front() on an empty list is undefined.
        ASSERT_FALSE(decoded.pictures.empty());
        // Similarity and not equality, because one case encodes again and loses a little. The
        // first picture is the one to look at, as a cut in the middle of a refresh shows its
        // damage there.
        EXPECT_GE(media_probe::ssim(decoded.pictures.front(),
                                    original.pictures.at(static_cast<size_t>(c.firstSourceFrame))),
                  0.99);
    }
}

TEST(ExportCommand, RefusesIncompatibleClipsWithoutReencoding) {
    const fs::path folder = scratchDirectory("export_command_incompatible");
    std::ostringstream out, err;
    const int status =
        runCommandLine({"export", "--out", (folder / "out.mp4").string(), "--in",
                        fixture("gop2_9s.mp4").string(), "--in", fixture("size640.mp4").string()},
                       out, err);
    // Clips that would need re-encoding have a status of their own, so a script can tell this from
    // a failed export (1) or a malformed request (2) and try again with --reencode.
    EXPECT_EQ(status, 3);
    // The expected lines come from the engine, so this checks that the command passes on what the
    // engine reports, whatever its wording.
    const std::vector<std::string> lines = TrimEngine::incompatibilities(
        {TrimEngine::inspect(fixture("gop2_9s.mp4")), TrimEngine::inspect(fixture("size640.mp4"))});
    // With no lines the loop below would check nothing and still pass.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_NE(err.str().find(line + "\n"), std::string::npos) << line;
    EXPECT_NE(err.str().find("Joining anyway re-encodes the video and takes longer."),
              std::string::npos);
    EXPECT_TRUE(out.str().empty());
    EXPECT_FALSE(fs::exists(folder / "out.mp4"));
}

// Each case is stopped at a different stage. The first two are faults in the arguments and give 2;
// none of the files a.mp4 to d.mp4 is made here, yet the complaint is about their number. The last
// has valid arguments and fails in the export itself, which gives 1.
TEST(ExportCommand, FailuresGiveTheMessageAndANonZeroStatus) {
    const fs::path folder = scratchDirectory("export_command_fails");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"export", "--in"}, 2, "--in needs a value"},
        {{"export", "--in", "a.mp4", "--in", "b.mp4", "--in", "c.mp4", "--in", "d.mp4"},
         2,
         "at most 3 clips"},
        {{"export", "--out", (folder / "x.mp4").string(), "--in",
          fixture("export_pcm.mov").string()},
         1,
         "This video can’t be exported to the selected container. Try MOV."},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(runCommandLine(c.arguments, out, err), c.status) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_TRUE(out.str().empty());
    }
}

TEST(ExportCommand, TimesOutsideTheClipFailWithStatus2InBothModes) {
    const fs::path folder = scratchDirectory("export_command_times");
    const fs::path destination = folder / "out.mp4";
    const std::string source = fixture("gop2_9s.mp4").string();
    struct Case {
        std::vector<std::string> times;
        std::string message;
    };
    const Case cases[] = {
        {{"--start", "20", "--end", "30"}, "--start 20 is past the end of clip 2 (0:09.00)"},
        {{"--start", "6", "--end", "2"}, "--start 6 is not before --end 2 in clip 2 (0:09.00)"},
        {{"--end", "1e18"}, "--end 1e18 is past the end of clip 2 (0:09.00)"},
    };
    // A copy and a re-encode must refuse the same times in the same words, before either creates
    // the destination.
    for (bool reencode : {false, true}) {
        for (const Case& c : cases) {
            // The source is given twice and the times are added at the end, so they belong to the
            // second clip and the messages must say "clip 2". The first clip has no times and is
            // valid.
            std::vector<std::string> arguments = {
                "export", "--out", destination.string(), "--in", source, "--in", source};
            if (reencode)
                arguments.push_back("--reencode");
            arguments.insert(arguments.end(), c.times.begin(), c.times.end());
            std::ostringstream out, err;
            EXPECT_EQ(runCommandLine(arguments, out, err), 2) << c.message;
            // A wrong use of the command is printed with the program's name in front.
            EXPECT_NE(err.str().find("plontrim-cli: " + c.message + "\n"), std::string::npos)
                << err.str();
            EXPECT_TRUE(out.str().empty());
            EXPECT_FALSE(fs::exists(destination));
        }
    }
}

TEST(ExportCommand, ADestinationThatCannotBeWrittenFailsBeforeAnyWork) {
    // Root may write to a folder whatever its permission bits say, so the read-only case needs the
    // tool to run as an ordinary account.
    const std::optional<UnprivilegedUser> user = unprivilegedUser();
    if (!user)
        GTEST_SKIP() << "no unprivileged account to run as: root would pass every permission";
    // The other user may not be able to enter the build tree: everything the case needs
    // lives in one folder it can reach.
    std::string whyNot;
    const std::optional<PublicFolder> reachable = PublicFolder::make(whyNot);
    if (!reachable)
        GTEST_SKIP() << whyNot;
    // The tool itself is copied too, since the other account has to be able to reach and run it.
    const fs::path cli = reachable->copyIn(PLONTRIM_CLI, true);
    const fs::path source = reachable->copyIn(fixture("gop2_9s.mp4"));
    const fs::path& folder = reachable->path();
    const fs::path temporary = folder / "tmp";
    fs::create_directories(temporary);
    // Open to all because the tool runs as another user. If it couldn't write here, it could fail
    // for that reason instead of the one under test.
    fs::permissions(temporary, fs::perms::all);
    fs::create_directory(folder / "readonly");
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    fs::permissions(folder / "readonly", fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
    // An ordinary file standing where a folder is expected.
    std::ofstream(folder / "file.txt") << "x";
    struct Case {
        fs::path destination;
        std::string message;
    };
    // One case for each way the parent folder can fail: it exists but can't be written, it doesn't
    // exist, and it isn't a folder. The message names the last part of the parent's path and the
    // system's reason.
    const Case cases[] = {
        {folder / "readonly" / "out.mp4",
         "Can’t save in the folder “readonly”: Permission denied."},
        {folder / "missing" / "out.mp4",
         "Can’t save in the folder “missing”: No such file or directory."},
        {folder / "file.txt" / "out.mp4", "Can’t save in the folder “file.txt”: Not a directory."},
    };
    for (const Case& c : cases) {
        const ProcessResult result = runProcessAs(
            *user,
            {cli.string(), "export", "--out", c.destination.string(), "--in", source.string()},
            temporary.string());
        EXPECT_EQ(result.exitCode, 1) << result.err;
        // Nothing was inspected, staged or written.
        EXPECT_EQ(result.err, c.message + "\n");
        EXPECT_TRUE(result.out.empty());
        EXPECT_FALSE(fs::exists(c.destination));
        EXPECT_TRUE(fs::is_empty(temporary));
    }
    EXPECT_TRUE(fs::is_empty(folder / "readonly"));
}

// The same kind of --out path as for a file, except that a folder already stands there, so the
// export goes inside it under the suggested name.
TEST(ExportCommand, AnOutFolderGetsTheSuggestedNameInside) {
    const fs::path folder = scratchDirectory("export_command_out_folder");
    const fs::path temporary = folder / "tmp";
    const fs::path target = folder / "out";
    fs::create_directories(temporary);
    fs::create_directories(target);
    const ProcessResult result =
        runExportProcess({PLONTRIM_CLI, "export", "--out", target.string(), "--in",
                          fixture("gop2_9s.mp4").string(), "--end", "4"},
                         temporary.string());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const fs::path written = target / "gop2_9s Trimmed.mp4";
    EXPECT_EQ(result.out, written.string() + "\n");
    EXPECT_NE(result.err.find("clip 1: 0:00.00 – 0:04.00\n"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_regular_file(written));
    // A folder mistaken for a file name already in use could have led to a numbered neighbour.
    EXPECT_FALSE(fs::exists(folder / "out 2"));
    EXPECT_TRUE(fs::is_empty(temporary));
}

// The reader goes away after the first line while the export is still writing progress. Neither
// the broken pipe's signal nor the failed writes may end the export or its clean-up.
TEST(ExportCommand, AClosedProgressPipeLosesOnlyTheProgress) {
    const fs::path folder = scratchDirectory("export_command_closed_pipe");
    const fs::path temporary = folder / "tmp";
    fs::create_directories(temporary);
    // The destination is given and checked on disk, because the line that prints the path can be
    // lost along with the progress.
    const fs::path destination = folder / "out.mp4";
    // As `plontrim-cli export … 2>&1 | head -n1`.
    const ProcessResult result =
        runExportProcessClosingOutput({PLONTRIM_CLI, "export", "--out", destination.string(),
                                       "--in", fixture("export_long_1080.mp4").string()},
                                      temporary.string(), "\n");
    EXPECT_EQ(result.exitCode, 0) << result.out;
    // The captured output holds the error stream as well, so its first line is the clip line and
    // not the installed path.
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "clip 1: 0:00.00 – 0:20.00");
    EXPECT_TRUE(fs::is_regular_file(destination));
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST(ExportCommand, InterruptCancelsCleanlyWithStatus130) {
    // Hang-up and the other signals that would end the process cancel as Ctrl-C does.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
        // A folder for each signal, so that what one run leaves behind can't be taken for
        // another's.
        const fs::path folder =
            scratchDirectory("export_command_interrupt_" + std::to_string(signal));
        const fs::path temporary = folder / "tmp";
        fs::create_directories(temporary);
        const fs::path destination = folder / "out.mp4";
        // The signal is sent once the progress text shows that encoding has begun, so it
        // interrupts real work. Re-encoding a 20 s clip leaves time for it to arrive before the
        // export is finished.
        const ProcessResult result = runExportProcessAndSignal(
            {PLONTRIM_CLI, "export", "--reencode", "--out", destination.string(), "--in",
             fixture("export_long_1080.mp4").string()},
            temporary.string(), "Re-encoding video…", signal);
        // 130 is the shell's number for an interrupt, 128 + 2. It is the status for all these
        // signals, though by the same sum SIGTERM would be 143.
        EXPECT_EQ(result.exitCode, 130) << signal << ": " << result.err;
        EXPECT_NE(result.err.find("plontrim-cli: The operation was cancelled.\n"),
                  std::string::npos)
            << result.err;
        EXPECT_TRUE(result.out.empty());
        EXPECT_FALSE(fs::exists(destination));
        // The staged output must be gone as well: a cancelled run cleans up after itself and
        // leaves nothing for a later start.
        EXPECT_EQ(stagedFilesIn(temporary), 0);
    }
}

// A process ended without its clean-up, by SIGKILL, the OOM killer or a crash, at each
// moment of an export, into the folder of the temporary directory and into a file system
// of its own (so that the output is copied across): the destination then holds nothing
// but a complete export, the temporary folder nothing, and the source is untouched.
// Unnamed files vanish with the process; named ones (where a file system has no unnamed
// files) are what the next start removes.
TEST(ExportCommand, AKillAtAnyMomentLeavesNothingButCompleteExports) {
    const fs::path folder = scratchDirectory("export_command_killed");
    const fs::path source = folder / "source.mp4";
    fs::copy_file(fixture("gop2_9s.mp4"), source);
    // Kept from before the first run, to show at the end of each case that the source hasn't
    // changed.
    const std::string sourceBytes = contentsOf(source);
    // One export that nobody interrupts, with the same arguments as the killed ones. Its bytes are
    // what an installed file must match, so the comparison relies on equal requests giving equal
    // files.
    const ExportPlaces reference(folder / "reference");
    const ProcessResult complete =
        runExportProcess({PLONTRIM_CLI, "export", "--out", (reference.outputs / "out.mp4").string(),
                          "--in", source.string(), "--start", "2"},
                         reference.temporary.string());
    ASSERT_EQ(complete.exitCode, 0) << complete.err;
    const std::string exported = contentsOf(reference.outputs / "out.mp4");
    // A build tree on a file system without unnamed files stages named files even when
    // the test does not ask for them.
    const bool unnamedHere = CreatedFile::unnamedIn(folder).has_value();

    std::string whyNoMount;
    // Declared out here because its folder is used by the cases until the end of the test. Without
    // the right to mount, it is empty and the cases on one file system still run.
    std::optional<TestTmpfs> otherFileSystem = TestTmpfs::mount(folder / "mounted", whyNoMount);
    struct Destination {
        const char* label;
        fs::path folder; // empty: the export's own outputs folder, beside its temporary one
        // The points where the export is told to stop, in the order it reaches them.
        std::vector<const char*> moments;
    };
    // The two copying moments are missing here because they belong to an output that has to cross
    // to another file system.
    std::vector<Destination> destinations = {
        {"same file system", {}, {"staged", "writing", "installing", "installed"}}};
    if (otherFileSystem)
        destinations.push_back(
            {"another file system",
             otherFileSystem->folder(),
             {"staged", "writing", "installing", "copying", "copied", "installed"}});
    for (const Destination& destination : destinations) {
        for (bool named : {false, true}) {
            for (const char* moment : destination.moments) {
                SCOPED_TRACE(std::string(destination.label) +
                             (named ? ", named, " : ", unnamed, ") + moment);
                // Made anew for each moment, which also clears the temporary folder, the journal
                // and the logs of the last one.
                const ExportPlaces places(folder / "run");
                const fs::path outputs =
                    destination.folder.empty() ? places.outputs : destination.folder;
                // Needed for the mounted folder, which isn't under the root that ExportPlaces has
                // just cleared and may still hold the last case's out.mp4.
                emptyFolder(outputs);
                {
                    // The process object lives in a block of its own, so it is gone before the
                    // folders are examined.
                    PausableProcess killed({PLONTRIM_CLI, "export", "--out",
                                            (outputs / "out.mp4").string(), "--in", source.string(),
                                            "--start", "2"},
                                           places.environment(moment, named), places.logs.string());
                    // If the process never stopped at the moment, there is nothing to kill there
                    // and the checks below would say nothing about it.
                    ASSERT_TRUE(killed.waitUntilStopped()) << killed.result().err;
                    killed.kill();
                }
                // A string, because comparing the const char* itself would compare addresses and
                // not text.
                const std::string momentName = moment;
                // Files without a name disappear with the process that held them, so these cases
                // are checked without a later start, which could hide a leftover by removing it.
                if (!named && unnamedHere) {
                    // Nothing to clean up: nothing is left even before a later start.
                    EXPECT_EQ(everythingIn(places.temporary), std::vector<std::string>{});
                    EXPECT_EQ(everythingIn(places.runtime), std::vector<std::string>{});
                } else {
                    // Named files were left while they were written: proof that the
                    // checks below would see a leftover.
                    if (named && momentName != "installing" && momentName != "installed") {
                        // Both places are counted together: the staged file lies in the temporary
                        // folder, while a copy in progress can lie beside the destination.
                        EXPECT_NE(everythingIn(places.temporary).size() +
                                      everythingIn(outputs).size(),
                                  0u);
                    }
                    // This start does the cleaning, so it has to come before the two checks that
                    // follow. It gets the same runtime folder, where the killed run's journal is.
                    EXPECT_EQ(places.startAgain(source, named).exitCode, 0);
                    EXPECT_EQ(everythingIn(places.temporary), std::vector<std::string>{});
                    // The journal's own folders remain, with no entry inside: an entry left over
                    // would appear as another line.
                    EXPECT_EQ(everythingIn(places.runtime),
                              (std::vector<std::string>{"plontrim", "plontrim/in-flight"}));
                }
                // "installed" is the one moment at which the destination may hold a file. At the
                // earlier ones it must be empty, even at "copied", when all the bytes are already
                // across but not yet under their final name.
                if (momentName == "installed") {
                    EXPECT_EQ(everythingIn(outputs),
                              std::vector<std::string>{
                                  "out.mp4 (" + std::to_string(exported.size()) + " bytes)"});
                    // Written as a plain truth check so that a mismatch doesn't print the bytes of
                    // two whole videos.
                    EXPECT_TRUE(contentsOf(outputs / "out.mp4") == exported);
                } else {
                    EXPECT_EQ(everythingIn(outputs), std::vector<std::string>{});
                }
                EXPECT_TRUE(contentsOf(source) == sourceBytes);
            }
        }
    }
    // Comes last, after the cases on one file system have run. A failure among them still counts,
    // and the skip just tells which half wasn't tried.
    if (!otherFileSystem)
        GTEST_SKIP() << "only the same file system was tried: " << whyNoMount;
}

// A run killed while its file system was mounted (a sanitizer abort) leaves the mount behind;
// the next run's scratch folder is made afresh all the same.
TEST(ExportCommand, AFileSystemLeftMountedByAKilledRunIsLetGoOfNextTime) {
    const fs::path folder = scratchDirectory("export_command_left_mounted");
    const fs::path mounted = folder / "mounted";
    fs::create_directories(mounted);
    // Mounted directly and not through TestTmpfs, so that nothing here unmounts it. This stands
    // for a run that died before it could.
    if (::mount("tmpfs", mounted.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // A file inside, so that the next run meets a mount that is in use and not just an empty one.
    std::ofstream(mounted / "left.bin") << "left behind";

    // The same name as above gives the same folder, which must be emptied even though a mounted
    // folder can't simply be deleted.
    const fs::path again = scratchDirectory("export_command_left_mounted");
    EXPECT_TRUE(fs::is_empty(again));
    std::ifstream table("/proc/self/mountinfo");
    const std::string mounts{std::istreambuf_iterator<char>(table), {}};
    // An empty folder could still leave the old mount in place somewhere, so the process's own
    // mount table is searched for its path as well.
    EXPECT_EQ(mounts.find(mounted.string()), std::string::npos);
}

// Where the files have names, a later start must tell a live export's files from a dead
// one's: an export held while it writes, and while its copy waits beside the destination,
// loses nothing to another start, and then completes.
TEST(ExportCommand, ALaterStartLeavesTheFilesOfALiveExportAlone) {
    const fs::path folder = scratchDirectory("export_command_live");
    const fs::path source = folder / "source.mp4";
    fs::copy_file(fixture("gop2_9s.mp4"), source);
    std::string whyNoMount;
    std::optional<TestTmpfs> otherFileSystem = TestTmpfs::mount(folder / "mounted", whyNoMount);
    struct Case {
        const char* moment;
        fs::path outputs; // empty: beside the temporary folder
    };
    // At "writing" the file is in the temporary folder. At "copied" there is also one beside the
    // destination, which needs a second file system.
    std::vector<Case> cases = {{"writing", {}}};
    if (otherFileSystem)
        cases.push_back({"copied", otherFileSystem->folder()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        const ExportPlaces places(folder / "run");
        const fs::path outputs = c.outputs.empty() ? places.outputs : c.outputs;
        // Named files are asked for, because unnamed ones have no entry in a folder that another
        // start could find and remove.
        PausableProcess live({PLONTRIM_CLI, "export", "--out", (outputs / "out.mp4").string(),
                              "--in", source.string()},
                             places.environment(c.moment, true), places.logs.string());
        ASSERT_TRUE(live.waitUntilStopped()) << live.result().err;
        // The lists hold sizes as well as names, so comparing them later shows a file that was
        // emptied and not just one that was removed.
        const std::vector<std::string> staging = everythingIn(places.temporary);
        const std::vector<std::string> beside = everythingIn(outputs);
        // Exactly one staged file must be there, or the comparison after the later start would be
        // between two empty lists.
        ASSERT_EQ(staging.size(), 1u);
        EXPECT_EQ(beside.size(), c.outputs.empty() ? 0u : 1u);

        // The second start runs while the first process is stopped but alive, with the same
        // temporary and runtime folders. It therefore sees the live export's files and journal
        // entry and has to leave them.
        EXPECT_EQ(places.startAgain(source, true).exitCode, 0);
        EXPECT_EQ(everythingIn(places.temporary), staging);
        EXPECT_EQ(everythingIn(outputs), beside);

        // Lets the stopped export go on and waits for it to end. Its success shows that nothing it
        // depended on was taken away meanwhile.
        const ProcessResult finished = live.resume();
        EXPECT_EQ(finished.exitCode, 0) << finished.err;
        EXPECT_EQ(finished.out, (outputs / "out.mp4").string() + "\n");
        EXPECT_EQ(everythingIn(outputs).size(), 1u);
        const media_probe::File probed = media_probe::probe(outputs / "out.mp4");
        const auto video = probed.packetsOf(probed.streamOf(AVMEDIA_TYPE_VIDEO));
        // No trim was asked for, so all 9 s must be there, give or take about one frame.
        EXPECT_NEAR(video.back().endSeconds(), 9.0, 0.04);
        EXPECT_TRUE(fs::is_empty(places.temporary));
        // A finished export takes its own entry out of the journal, so the next start finds
        // nothing to look into.
        EXPECT_TRUE(fs::is_empty(places.runtime / "plontrim" / "in-flight"));
    }
    // The "writing" case has run by now; the skip reports that the "copied" one couldn't.
    if (!otherFileSystem)
        GTEST_SKIP() << "the copy beside another file system's destination was not tried: "
                     << whyNoMount;
}

} // namespace
