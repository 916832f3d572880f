// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// What an export costs, side by side with the reference tools in the same run, on the
// 3-minute 1080p30 file of the inspection benchmark (made once if missing):
//   - passthrough of 110 s of it, against `ffmpeg -ss -to -c copy` of the same range and
//     against `cp` of a file of the output's size;
//   - the peak memory of the export;
//   - the cost of reading the finished file back to check it, which that passthrough
//     includes, as a share of the passthrough's time.
// Re-encoding has a benchmark of its own (reencode_bench).
// The files live in PLONTRIM_BENCH_MEDIA (default: "media" beside this program). Run from
// an optimised build without sanitizers.
// Usage: export_bench [--cli PATH] [--runs N]

#include "platform/base/process_settings.h"
#include "platform/media/export/written_file_check.h"
#include "support/bench_tools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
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
    const int runs = options->runs;
    const fs::path& media = options->media;
    try {
        const fs::path source = threeMinutes1080p(media);
        const fs::path work = media / "export-bench";
        fs::remove_all(work);
        fs::create_directories(work);
        const fs::path ours = work / "ours.mp4";
        const fs::path theirs = work / "theirs.mp4";
        const fs::path copied = work / "copied.mp4";
        auto clear = [&] {
            for (const fs::path& file : {ours, theirs, copied})
                fs::remove(file);
        };

        // Passthrough: 10 s to 120 s, both on keyframes.
        const std::vector<std::string> passthrough = {
            cli.string(),    "export",  "--out", ours.string(), "--in",
            source.string(), "--start", "10",    "--end",       "120"};
        const std::vector<std::string> ffmpegCopy = {
            "ffmpeg", "-nostdin",      "-v", "error", "-ss", "10",           "-to", "120",
            "-i",     source.string(), "-c", "copy",  "-y",  theirs.string()};
        std::vector<double> oursTimes, ffmpegTimes, cpTimes, checkTimes;
        long passthroughPeak = 0;
        run(passthrough);
        run(ffmpegCopy);
        for (int i = 0; i < runs; ++i) {
            clear();
            const Run mine = run(passthrough);
            oursTimes.push_back(mine.seconds);
            passthroughPeak = std::max(passthroughPeak, mine.peakKilobytes);
            ffmpegTimes.push_back(run(ffmpegCopy).seconds);
            cpTimes.push_back(run({"cp", ours.string(), copied.string()}).seconds);
            // What the export does once its file is finished: one read back and a comparison.
            const std::vector<SampleTally> written = tallyWrittenFile(ours);
            const auto checkStart = std::chrono::steady_clock::now();
            checkWrittenFile(ours, written);
            checkTimes.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - checkStart)
                    .count());
        }
        const double passthroughSeconds = median(oursTimes);
        const double copyRatio = passthroughSeconds / median(ffmpegTimes);
        const double cpRatio = passthroughSeconds / median(cpTimes);
        std::printf("passthrough 110 s of 1080p30 (%.1f MB out)\n",
                    double(fs::file_size(ours)) / 1e6);
        std::printf("  ours %.3f s, ffmpeg -c copy %.3f s, cp %.3f s\n", passthroughSeconds,
                    median(ffmpegTimes), median(cpTimes));
        std::printf("  ratio to ffmpeg %.3f (goal <= 1.0), to cp %.3f (goal <= 1.2), peak %.1f MB "
                    "(goal < 64)\n",
                    copyRatio, cpRatio, double(passthroughPeak) / 1024);
        std::printf(
            "  reading it back to check it %.1f ms, %.1f %% of the passthrough (goal < 5 %%)\n",
            median(checkTimes) * 1e3, 100 * median(checkTimes) / passthroughSeconds);
        fs::remove_all(work);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
