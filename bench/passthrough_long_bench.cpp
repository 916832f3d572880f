// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// A passthrough export of a whole 2-hour 360p30 file (216,000 video and 337,500 audio
// samples), side by side in the same run with `ffmpeg -map 0 -c copy` of the same file and
// with `cp` of a file of the output's size: time and peak memory of each, and their ratios.
// The command line tool inspects the file before it exports it; the export alone (the
// engine's exportClips in this process, the clip inspected beforehand) is timed as well, and
// so is the read-back check it ends with, as a share of that export.
// The file lives in PLONTRIM_BENCH_MEDIA (default: "media" beside this program) and is
// made once if missing. Run from an optimised build without sanitizers.
// Usage: passthrough_long_bench [--cli PATH] [--runs N]

#include "engine/trim_engine.h"
#include "platform/base/process_settings.h"
#include "platform/media/export/written_file_check.h"
#include "support/bench_tools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;
using namespace bench;

int main(int argc, char* argv[]) {
    applyProcessSettings();
    const std::optional<Options> options = parseOptions(argc, argv, 3);
    if (!options)
        return 2;
    try {
        // 60 s encoded once and copied 120 times end to end.
        const fs::path source =
            makeMedia(options->media, "long-2h-360p.mp4", "640x360", "-b:v 300k", 60, 120);
        const fs::path work = options->media / "passthrough-long-bench";
        fs::remove_all(work);
        fs::create_directories(work);
        const fs::path ours = work / "ours.mp4";
        const fs::path theirs = work / "theirs.mp4";
        const fs::path copied = work / "copied.mp4";

        const std::vector<std::string> export_ = {options->cli.string(), "export", "--out",
                                                  ours.string(),         "--in",   source.string()};
        const std::vector<std::string> ffmpegCopy = {
            "ffmpeg", "-nostdin", "-v", "error", "-i", source.string(),
            "-map",   "0",        "-c", "copy",  "-y", theirs.string()};
        std::vector<double> oursTimes, ffmpegTimes, cpTimes;
        long oursPeak = 0, ffmpegPeak = 0;
        for (int i = 0; i < options->runs; ++i) {
            for (const fs::path& file : {ours, theirs, copied})
                fs::remove(file);
            const Run mine = run(export_);
            const Run reference = run(ffmpegCopy);
            oursTimes.push_back(mine.seconds);
            ffmpegTimes.push_back(reference.seconds);
            oursPeak = std::max(oursPeak, mine.peakKilobytes);
            ffmpegPeak = std::max(ffmpegPeak, reference.peakKilobytes);
            cpTimes.push_back(run({"cp", ours.string(), copied.string()}).seconds);
        }
        // The export alone, as the tool runs it once the clip has been inspected, as quiet
        // as the command line tool.
        av_log_set_level(AV_LOG_QUIET);
        const TrimClip clip = TrimEngine::inspect(source);
        std::vector<double> exportTimes, checkTimes;
        for (int i = 0; i < options->runs; ++i) {
            fs::remove(ours);
            const auto start = std::chrono::steady_clock::now();
            TrimEngine::exportClips({clip}, ours, false, {});
            exportTimes.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            ffmpegTimes.push_back(run(ffmpegCopy).seconds);
            const std::vector<SampleTally> written = tallyWrittenFile(ours);
            const auto checkStart = std::chrono::steady_clock::now();
            checkWrittenFile(ours, written);
            checkTimes.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - checkStart)
                    .count());
        }
        const double exportSeconds = median(exportTimes);
        const double oursSeconds = median(oursTimes);
        const double ffmpegSeconds = median(ffmpegTimes);
        const double cpSeconds = median(cpTimes);
        std::printf("passthrough of a whole 2-hour 360p30 file (%.1f MB in, %.1f MB out)\n",
                    double(fs::file_size(source)) / 1e6, double(fs::file_size(ours)) / 1e6);
        std::printf("  time:   ours %.3f s, ffmpeg -map 0 -c copy %.3f s, cp %.3f s\n", oursSeconds,
                    ffmpegSeconds, cpSeconds);
        std::printf("  the export alone (inspected before): %.3f s, ratio to ffmpeg %.3f\n",
                    exportSeconds, exportSeconds / ffmpegSeconds);
        std::printf("  reading it back to check it %.1f ms, %.1f %% of the export (goal < 5 %%)\n",
                    median(checkTimes) * 1e3, 100 * median(checkTimes) / exportSeconds);
        std::printf("  memory: ours %.1f MB, ffmpeg %.1f MB\n", double(oursPeak) / 1024,
                    double(ffmpegPeak) / 1024);
        std::printf("  ratio to ffmpeg: time %.3f (goal <= 1.0), memory %.3f (goal <= 1.0); "
                    "time to cp %.3f\n",
                    oursSeconds / ffmpegSeconds, double(oursPeak) / double(ffmpegPeak),
                    oursSeconds / cpSeconds);
        fs::remove_all(work);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
