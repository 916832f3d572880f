#include "support/fixtures.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(InspectCommand, PrintsTheClipRecordAsJson) {
    const std::string file = fixture("gop2_9s.mp4").string();
    ProcessResult result = runProcess({PLONTRIM_CLI, "inspect", "--json", file});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    const std::string& out = result.out;
    EXPECT_EQ(out.front(), '[');
    EXPECT_TRUE(contains(out, "{\"url\":\"" + file + "\""));
    EXPECT_TRUE(contains(out, "\"first\":{\"value\":0,\"timescale\":15360,\"seconds\":0}"));
    EXPECT_TRUE(contains(out, "\"last\":{\"value\":138240,\"timescale\":15360,\"seconds\":9}"));
    EXPECT_TRUE(contains(out, "\"keyframes\":[{\"value\":0,\"timescale\":15360,\"seconds\":0},"
                              "{\"value\":30720,\"timescale\":15360,\"seconds\":2},"
                              "{\"value\":61440,\"timescale\":15360,\"seconds\":4},"
                              "{\"value\":92160,\"timescale\":15360,\"seconds\":6},"
                              "{\"value\":122880,\"timescale\":15360,\"seconds\":8},"
                              "{\"value\":138240,\"timescale\":15360,\"seconds\":9}]"))
        << out;
    EXPECT_TRUE(contains(out, "\"codec\":\"avc1\""));
    EXPECT_TRUE(contains(out, "\"size\":{\"width\":320,\"height\":240}"));
    EXPECT_TRUE(contains(out, "\"transform\":[1,0,0,1,0,0]"));
    EXPECT_TRUE(contains(out, "\"fps\":30"));
    EXPECT_TRUE(contains(out, "\"videoFormats\":[{\"mediaType\":\"video\",\"subtype\":\"avc1\""));
    EXPECT_TRUE(contains(out, "\"audioFormats\":[{\"mediaType\":\"audio\",\"subtype\":\"mp4a\""));
    EXPECT_TRUE(contains(out, "\"sampleRate\":48000"));
}

TEST(InspectCommand, AFailedFileGivesItsMessageAndANonZeroExit) {
    const std::string good = fixture("rotated_cw.mp4").string();
    const std::string bad = fixture("clip.mkv").string();
    const std::string silent = fixture("audio_only.mp4").string();
    ProcessResult json = runProcess({PLONTRIM_CLI, "inspect", "--json", good, bad, silent});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_TRUE(contains(json.out, "\"transform\":[0,1,-1,0,240,0]"));
    EXPECT_TRUE(contains(json.out, "{\"url\":\"" + bad +
                                       "\",\"error\":\"Unsupported file: clip.mkv. Choose MP4, "
                                       "MOV, or M4V.\"}"))
        << json.out;
    EXPECT_TRUE(contains(json.out, "{\"url\":\"" + silent +
                                       "\",\"error\":\"audio_only.mp4 contains no readable "
                                       "video.\"}"));
    EXPECT_TRUE(contains(json.err, "Unsupported file: clip.mkv. Choose MP4, MOV, or M4V.\n"));

    ProcessResult text = runProcess({PLONTRIM_CLI, "inspect", fixture("text.mp4").string()});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.err, "text.mp4: Invalid data found when processing input\n");
    EXPECT_TRUE(text.out.empty());
}

TEST(InspectCommand, PlainTextNamesTheKeyframesAndRefusesBadArguments) {
    ProcessResult result = runProcess({PLONTRIM_CLI, "inspect", fixture("late_key.mp4").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "keyframes 0:01.00 0:03.00 0:05.00 0:07.00 (4)"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "from 0:01.00 to 0:08.00"));

    EXPECT_EQ(runProcess({PLONTRIM_CLI, "inspect"}).exitCode, 2);
    ProcessResult unknown = runProcess({PLONTRIM_CLI, "inspect", "--jsno", "a.mp4"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(contains(unknown.err, "--jsno"));
}
