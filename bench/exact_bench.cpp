// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// What an exact cut costs, side by side with the reference tools in the same run, on the
// 3-minute 1080p30 file of the inspection benchmark (made once if missing): 110 s cut from
// 10.5 s to 120.5 s, both ends between keyframes (2 s GOPs), against
//   - the keyframe-snapped passthrough of the same range (10 s to 120 s),
//   - `ffmpeg -ss -to` re-encoding the whole range with libx264 (its defaults), and
//   - ffmpeg re-encoding two GOPs (4 s) with the settings of the cut's own re-encoded
//     pieces, which an exact cut adds to the passthrough at most.
// The goal: at most 1.5 times the snapped passthrough plus those two GOPs, far below the
// whole re-encode. (How near the re-encoded pieces come to the source is for the tests.)
// The files live in PLONTRIM_BENCH_MEDIA (default: "media" beside this program). Run from
// an optimised build without sanitizers.
// Usage: exact_bench [--cli PATH] [--runs N]

#include "platform/base/process_settings.h"
#include "support/bench_tools.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

int main(int argc, char* argv[]) {
    applyProcessSettings();
    const std::optional<Options> options = parseOptions(argc, argv, 3);
    if (!options)
        return 2;
    const fs::path& cli = options->cli;
    try {
        const fs::path source = threeMinutes1080p(options->media);
        const fs::path work = options->media / "exact-bench";
        fs::remove_all(work);
        fs::create_directories(work);
        const fs::path exact = work / "exact.mp4";
        const fs::path snapped = work / "snapped.mp4";
        const fs::path whole = work / "whole.mp4";
        const fs::path gops = work / "gops.mp4";

        const std::vector<std::string> exactCut = {
            cli.string(),    "export",  "--exact", "--out", exact.string(), "--in",
            source.string(), "--start", "10.5",    "--end", "120.5"};
        const std::vector<std::string> snappedCut = {
            cli.string(),    "export",  "--out", snapped.string(), "--in",
            source.string(), "--start", "10",    "--end",          "120"};
        const std::vector<std::string> wholeReencode = {
            "ffmpeg", "-nostdin",      "-v",   "error",   "-ss",  "10.5", "-to", "120.5",
            "-i",     source.string(), "-c:v", "libx264", "-c:a", "copy", "-y",  whole.string()};
        const std::vector<std::string> twoGops = {
            "ffmpeg", "-nostdin", "-v",      "error",      "-ss",
            "10",     "-to",      "14",      "-i",         source.string(),
            "-an",    "-c:v",     "libx264", "-preset",    "superfast",
            "-crf",   "10",       "-y",      gops.string()};
        std::vector<double> exactTimes, snappedTimes, wholeTimes, gopTimes;
        long exactPeak = 0, snappedPeak = 0;
        run(exactCut); // warm the cache
        for (int i = 0; i < options->runs; ++i) {
            for (const fs::path& file : {exact, snapped, whole, gops})
                fs::remove(file);
            const Run mine = run(exactCut);
            exactTimes.push_back(mine.seconds);
            exactPeak = std::max(exactPeak, mine.peakKilobytes);
            const Run copy = run(snappedCut);
            snappedTimes.push_back(copy.seconds);
            snappedPeak = std::max(snappedPeak, copy.peakKilobytes);
            gopTimes.push_back(run(twoGops).seconds);
            wholeTimes.push_back(run(wholeReencode).seconds);
        }
        const double exactSeconds = median(exactTimes);
        const double snappedSeconds = median(snappedTimes);
        const double gopSeconds = median(gopTimes);
        const double wholeSeconds = median(wholeTimes);
        std::printf("exact cut of 110 s of 1080p30, both ends between keyframes (%.1f MB out)\n",
                    double(fs::file_size(exact)) / 1e6);
        std::printf("  exact %.3f s, snapped passthrough %.3f s, two GOPs re-encoded %.3f s, "
                    "whole range re-encoded %.3f s\n",
                    exactSeconds, snappedSeconds, gopSeconds, wholeSeconds);
        std::printf("  ratio to the snapped passthrough plus two GOPs %.3f (goal <= 1.5), to the "
                    "snapped passthrough %.3f\n",
                    exactSeconds / (snappedSeconds + gopSeconds), exactSeconds / snappedSeconds);
        std::printf("  ratio to the whole re-encode %.3f (goal: far below 1)\n",
                    exactSeconds / wholeSeconds);
        std::printf("  peak memory: exact %.1f MB, snapped %.1f MB\n", double(exactPeak) / 1024,
                    double(snappedPeak) / 1024);
        fs::remove_all(work);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
