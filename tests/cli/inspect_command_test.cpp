// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/clip_json.h"

#include "support/fixtures.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Returns two lowercase digits a byte, high half first. The loop variable is unsigned so that
// bytes from 0x80 up give an index of 0 to 15 after the shift: 0xff becomes "ff", where a negative
// char would index before the table.
std::string hexOf(const std::string& bytes) {
    std::string hex;
    for (unsigned char byte : bytes) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 0xf];
    }
    return hex;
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
    // A time is a count of ticks with its ticks per second: 138240 / 15360 = 9 s.
    EXPECT_TRUE(contains(out, "\"last\":{\"value\":138240,\"timescale\":15360,\"seconds\":9}"));
    // Matching from bracket to bracket pins the whole list, so an extra or missing entry fails.
    // Entries are 30720 ticks (2 s) apart up to 8 s, and the closing one equals "last".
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

// One run takes a good file between failures to come: each gets its own record, and a single
// failure is enough to make the exit code 1.
TEST(InspectCommand, AFailedFileGivesItsMessageAndANonZeroExit) {
    const std::string good = fixture("rotated_cw.mp4").string();
    const std::string bad = fixture("clip.mkv").string();
    const std::string silent = fixture("audio_only.mp4").string();
    ProcessResult json = runProcess({PLONTRIM_CLI, "inspect", "--json", good, bad, silent});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_TRUE(contains(json.out, "\"transform\":[0,1,-1,0,240,0]"));
    // "error" follows "url" directly, so a name that is valid UTF-8 gets no "urlBytes".
    EXPECT_TRUE(contains(json.out, "{\"url\":\"" + bad +
                                       "\",\"error\":\"Unsupported file: clip.mkv. Choose MP4, "
                                       "MOV, or M4V.\"}"))
        << json.out;
    EXPECT_TRUE(contains(json.out, "{\"url\":\"" + silent +
                                       "\",\"error\":\"audio_only.mp4 contains no readable "
                                       "video.\"}"));
    // With --json the reason goes to standard error as well as into the record.
    EXPECT_TRUE(contains(json.err, "Unsupported file: clip.mkv. Choose MP4, MOV, or M4V.\n"));

    // The file as given, then the reason: its name comes once.
    const std::string textFile = fixture("text.mp4").string();
    ProcessResult text = runProcess({PLONTRIM_CLI, "inspect", textFile});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.err, textFile + ": The file is damaged or isn’t a video that can be read.\n");
    EXPECT_TRUE(text.out.empty());
}

TEST(InspectCommand, JsonStaysValidUtf8ForNamesThatAreNot) {
    const fs::path folder = scratchDirectory("inspect_command_utf8");
    // 0xff can't occur in UTF-8. The dot ends the hex escape, which would otherwise take in any
    // hex digits after it.
    const fs::path odd = folder / "clip\xff.mp4";
    fs::copy_file(fixture("gop2_9s.mp4"), odd);
    const fs::path gone = folder / "gone\xfe.mp4";
    ProcessResult result =
        runProcess({PLONTRIM_CLI, "inspect", "--json", odd.string(), gone.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(withValidUtf8(result.out), result.out);
    // EF BF BD is U+FFFD in UTF-8, here standing for the one bad byte.
    const std::string shown = (folder / "clip\xef\xbf\xbd.mp4").string();
    // The shown name no longer leads back to the file, so "urlBytes" carries the hex of the whole
    // path as given, folder included.
    EXPECT_TRUE(contains(result.out, "{\"url\":\"" + shown + "\",\"urlBytes\":\"" +
                                         hexOf(odd.string()) + "\",\"first\":"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "\"urlBytes\":\"" + hexOf(gone.string()) +
                                         "\",\"error\":\"The file isn’t there"));
}

TEST(InspectCommand, PlainTextNamesTheKeyframesAndRefusesBadArguments) {
    ProcessResult result = runProcess({PLONTRIM_CLI, "inspect", fixture("late_key.mp4").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The first keyframe is at 1 s, not 0, and the range starts there too; the end at 0:08.00
    // isn't among the four listed.
    EXPECT_TRUE(contains(result.out, "keyframes 0:01.00 0:03.00 0:05.00 0:07.00 (4)"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "from 0:01.00 to 0:08.00"));

    // Bad arguments exit with 2, which tells them apart from the 1 of a file that failed.
    EXPECT_EQ(runProcess({PLONTRIM_CLI, "inspect"}).exitCode, 2);
    ProcessResult unknown = runProcess({PLONTRIM_CLI, "inspect", "--jsno", "a.mp4"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(contains(unknown.err, "--jsno"));
}
