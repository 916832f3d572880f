#include "cli/command_line.h"
#include "cli/export_arguments.h"
#include "engine/trim_engine.h"

#include "support/clip_builder.h"
#include "support/export_composition.h"
#include "support/export_process.h"
#include "support/fixtures.h"
#include "support/media_probe.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

TEST(ExportArguments, ReadsSecondsAndMinutes) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    const Case cases[] = {{"12", 12},
                          {"12.5", 12.5},
                          {"0", 0},
                          {"1:02.50", 62.5},
                          {"0:59", 59},
                          {"1:01:02.5", 3662.5},
                          {"", std::nullopt},
                          {"-1", std::nullopt},
                          {"1:60", std::nullopt},
                          {"1.5:00", std::nullopt},
                          {"abc", std::nullopt},
                          {"1:", std::nullopt},
                          {"nan", std::nullopt},
                          {"1e400", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(parseTimeArgument(c.text), c.seconds) << c.text;
}

TEST(ExportArguments, TrimPointsBelongToTheClipBeforeThem) {
    const ExportArguments parsed =
        parseExportArguments({"--reencode", "--in", "a.mp4", "--end", "4", "--in", "b.mov",
                              "--start", "1:00", "--out", "x.mp4"});
    EXPECT_TRUE(parsed.reencode);
    EXPECT_EQ(parsed.out, fs::path("x.mp4"));
    ASSERT_EQ(parsed.clips.size(), 2u);
    EXPECT_EQ(parsed.clips[0].file, "a.mp4");
    EXPECT_EQ(parsed.clips[0].start, std::nullopt);
    EXPECT_EQ(parsed.clips[0].end, 4.0);
    EXPECT_EQ(parsed.clips[1].start, 60.0);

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
        TrimClip clip = clipWithKeyframeSeconds({0, 2, 4, 5});
        snapTrim(clip, c.start, c.end);
        EXPECT_EQ(clip.start.seconds(), c.expectedStart);
        EXPECT_EQ(clip.end.seconds(), c.expectedEnd);
    }
}

TEST(ExportArguments, SuggestsTheToolsNameInTheFirstClipsFolder) {
    TrimClip beach = clipWithKeyframeSeconds({0, 1}, "Beach.MOV");
    beach.url = "/videos/Beach.MOV";
    TrimClip holiday = clipWithKeyframeSeconds({0, 1}, "holiday.m4v");
    holiday.url = "/videos/holiday.m4v";
    EXPECT_EQ(suggestedDestination({beach}), fs::path("/videos/Beach Trimmed.mov"));
    EXPECT_EQ(suggestedDestination({holiday, beach}), fs::path("/videos/holiday Joined.mp4"));
}

TEST(ExportCommand, ExportsAndPrintsTheInstalledPath) {
    const fs::path folder = scratchDirectory("export_command_writes");
    const fs::path source = folder / "clip.mp4";
    fs::copy_file(fixture("gop2_9s.mp4"), source);
    std::ostringstream out, err;
    const int status = runCommandLine({"export", "--in", source.string(), "--start", "2.4", "--end",
                                       "5", "--in", source.string(), "--end", "0:01.5"},
                                      out, err);
    ASSERT_EQ(status, 0) << err.str();
    const fs::path written = folder / "clip Joined.mp4";
    EXPECT_EQ(out.str(), written.string() + "\n");
    EXPECT_NE(err.str().find("Copying original media…"), std::string::npos);
    // 2 to 4 s, then 0 to 2 s.
    const media_probe::File probed = media_probe::probe(written);
    const auto video = probed.packetsOf(probed.streamOf(AVMEDIA_TYPE_VIDEO));
    EXPECT_NEAR(video.back().endSeconds(), 4.0, 0.04);
}

TEST(ExportCommand, RefusesIncompatibleClipsWithoutReencoding) {
    const fs::path folder = scratchDirectory("export_command_incompatible");
    std::ostringstream out, err;
    const int status =
        runCommandLine({"export", "--out", (folder / "out.mp4").string(), "--in",
                        fixture("gop2_9s.mp4").string(), "--in", fixture("size640.mp4").string()},
                       out, err);
    EXPECT_EQ(status, 3);
    const std::vector<std::string> lines = TrimEngine::incompatibilities(
        {TrimEngine::inspect(fixture("gop2_9s.mp4")), TrimEngine::inspect(fixture("size640.mp4"))});
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_NE(err.str().find(line + "\n"), std::string::npos) << line;
    EXPECT_NE(err.str().find("Joining anyway re-encodes the video and takes longer."),
              std::string::npos);
    EXPECT_TRUE(out.str().empty());
    EXPECT_FALSE(fs::exists(folder / "out.mp4"));
}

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

TEST(ExportCommand, InterruptCancelsCleanlyWithStatus130) {
    for (int signal : {SIGINT, SIGTERM}) {
        const fs::path folder =
            scratchDirectory("export_command_interrupt_" + std::to_string(signal));
        const fs::path temporary = folder / "tmp";
        fs::create_directories(temporary);
        const fs::path destination = folder / "out.mp4";
        const ProcessResult result = runExportProcessAndSignal(
            {PLONTRIM_CLI, "export", "--reencode", "--out", destination.string(), "--in",
             fixture("export_long_1080.mp4").string()},
            temporary.string(), "Re-encoding video…", signal);
        EXPECT_EQ(result.exitCode, 130) << result.err;
        EXPECT_TRUE(result.out.empty());
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_EQ(stagedFilesIn(temporary), 0);
    }
}

} // namespace
