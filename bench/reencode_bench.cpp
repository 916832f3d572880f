// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// What re-encoding costs, side by side with ffmpeg in the same run: 10 s (10 s to 20 s) of
// the 3-minute 1080p30 file of the inspection benchmark (made once if missing), exported by
// `plontrim-cli export --reencode` and by ffmpeg with libx264 (preset medium, CRF 18, High,
// yuv420p) and AAC at 192 kb/s. The runs of the two alternate; it prints the median time,
// the peak memory of each (the child's ru_maxrss), their ratios, and the SSIM of our output
// against the source.
// The files live in PLONTRIM_BENCH_MEDIA (default: "media" beside this program). Run from
// an optimised build without sanitizers.
// Usage: reencode_bench [--cli PATH] [--runs N] [--cores N]
//   --cores N runs both tools on the first N processors only, to see how each scales.

#include "platform/base/process_settings.h"
#include "support/bench_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

// Keeps this process, and so both tools it starts, on the first `count` processors it
// may use; the number it ends up with.
int limitProcessors(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        throw std::runtime_error("cannot read the processor affinity");
    if (count > 0) {
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        if (sched_setaffinity(0, sizeof chosen, &chosen) != 0)
            throw std::runtime_error("cannot limit the processors");
        allowed = chosen;
    }
    return CPU_COUNT(&allowed);
}

int coresOption(int argc, char* argv[]) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--cores") == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return 0;
}

struct Measured {
    std::vector<double> seconds;
    std::vector<double> peakMegabytes;
    void add(const Run& run) {
        seconds.push_back(run.seconds);
        peakMegabytes.push_back(double(run.peakKilobytes) / 1024);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    applyProcessSettings();
    const std::optional<Options> options = parseOptions(argc, argv, 3);
    if (!options)
        return 2;
    try {
        const int cores = limitProcessors(coresOption(argc, argv));
        const fs::path source = threeMinutes1080p(options->media);
        const fs::path work = options->media / "reencode-bench";
        fs::remove_all(work);
        fs::create_directories(work);
        const fs::path ours = work / "ours.mp4";
        const fs::path theirs = work / "theirs.mp4";

        const std::vector<std::string> plontrim = {
            options->cli.string(), "export",  "--reencode", "--out", ours.string(), "--in",
            source.string(),       "--start", "10",         "--end", "20"};
        const std::vector<std::string> ffmpeg = {
            "ffmpeg", "-nostdin",   "-v",           "error",    "-ss",
            "10",     "-to",        "20",           "-i",       source.string(),
            "-c:v",   "libx264",    "-preset",      "medium",   "-crf",
            "18",     "-profile:v", "high",         "-pix_fmt", "yuv420p",
            "-c:a",   "aac",        "-b:a",         "192k",     "-ar",
            "48000",  "-y",         theirs.string()};
        // The export refuses to write over a file, so each run starts without one.
        auto runOurs = [&] {
            fs::remove(ours);
            return run(plontrim);
        };

        Measured mine, reference;
        for (int i = 0; i < options->runs; ++i) {
            // Alternating who goes first evens out whatever else the machine is doing.
            if (i % 2 == 0) {
                mine.add(runOurs());
                reference.add(run(ffmpeg));
            } else {
                reference.add(run(ffmpeg));
                mine.add(runOurs());
            }
        }
        const double oursSeconds = median(mine.seconds);
        const double theirSeconds = median(reference.seconds);
        const double oursPeak = median(mine.peakMegabytes);
        const double theirPeak = median(reference.peakMegabytes);
        std::printf("re-encoding 10 s of 1080p30 on %d processors, %d runs each\n", cores,
                    options->runs);
        std::printf("  ours   %.3f s, peak %.1f MB (runs %.1f to %.1f MB), SSIM %.4f\n",
                    oursSeconds, oursPeak,
                    *std::min_element(mine.peakMegabytes.begin(), mine.peakMegabytes.end()),
                    *std::max_element(mine.peakMegabytes.begin(), mine.peakMegabytes.end()),
                    ssim(ours, source, 10, 20));
        std::printf("  ffmpeg %.3f s, peak %.1f MB\n", theirSeconds, theirPeak);
        std::printf("  time ratio %.3f (goal <= 1.0), memory ratio %.3f (goal <= 0.5)\n",
                    oursSeconds / theirSeconds, oursPeak / theirPeak);
        fs::remove_all(work);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
