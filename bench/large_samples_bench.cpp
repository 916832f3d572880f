// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Files whose samples are each larger than a megabyte (lossless or intra-only masters,
// ProRes 4444 4K): every sample read or copied is one large allocation. This compares, in
// the same run, on about 3 GB of lossless 1080p30 H.264 (about 2 MB a picture):
//   - `plontrim-cli inspect` with `ffprobe -select_streams v:0 -show_entries packet=pts,flags`,
//     also net of both programs' start-up;
//   - a whole passthrough export with `ffmpeg -map 0 -c copy`, and a middle range with
//     `ffmpeg -ss -to -c copy`;
// time and peak memory of each. The file is made once with the ffmpeg command
// line and kept in PLONTRIM_BENCH_MEDIA (default: "media" beside this program). Run from an
// optimised build without sanitizers.
// Usage: large_samples_bench [--cli PATH] [--runs N]

#include "platform/base/process_settings.h"
#include "support/bench_tools.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

struct Measured {
    double seconds = 0; // median
    long peakKilobytes = 0;
};

// The median time and highest peak of `runs` runs, after one to warm the page cache;
// `before` runs ahead of each (removing the previous output).
Measured measure(const std::vector<std::string>& command, int runs,
                 const std::function<void()>& before = {}) {
    if (before)
        before();
    run(command);
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        const Run result = run(command);
        times.push_back(result.seconds);
        peak = std::max(peak, result.peakKilobytes);
    }
    return {median(times), peak};
}

void printRow(const char* what, const Measured& ours, const Measured& theirs, double goal,
              double oursStart = 0, double theirsStart = 0) {
    const double ratio = (ours.seconds - oursStart) / std::max(1e-9, theirs.seconds - theirsStart);
    std::printf("%-37s %9.3f %9.3f %7.3f %6s | %8.1f %8.1f %6s\n", what, ours.seconds,
                theirs.seconds, ratio, ratio <= goal ? "met" : "NOT",
                double(ours.peakKilobytes) / 1024, double(theirs.peakKilobytes) / 1024,
                ours.peakKilobytes <= theirs.peakKilobytes ? "met" : "NOT");
}

} // namespace

int main(int argc, char* argv[]) {
    applyProcessSettings();
    const std::optional<Options> options = parseOptions(argc, argv, 3);
    if (!options)
        return 2;
    const fs::path& cli = options->cli;
    const int runs = options->runs;
    try {
        // Noise keeps every lossless picture near 2 MB; 10 s copied five times.
        const fs::path source = makeMedia(options->media, "large-samples-1080p.mp4", "1920x1080",
                                          "-qp 0", 10, 5, ",noise=alls=8:allf=t");
        const fs::path work = options->media / "large-samples-bench";
        fs::remove_all(work);
        fs::create_directories(work);
        const fs::path ours = work / "ours.mp4";
        const fs::path theirs = work / "theirs.mp4";
        const auto clear = [&] {
            fs::remove(ours);
            fs::remove(theirs);
        };

        const Measured probeStart = measure({"ffprobe", "-version"}, runs);
        const Measured cliStart = measure({cli.string(), "--version"}, runs);
        const Measured probed = measure({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                         "-show_entries", "packet=pts,flags", source.string()},
                                        runs);
        const Measured inspected =
            measure({cli.string(), "inspect", "--json", source.string()}, runs);

        const Measured wholeOurs = measure(
            {cli.string(), "export", "--out", ours.string(), "--in", source.string()}, runs, clear);
        const Measured wholeTheirs =
            measure({"ffmpeg", "-nostdin", "-v", "error", "-i", source.string(), "-map", "0", "-c",
                     "copy", "-y", theirs.string()},
                    runs, clear);
        const Measured middleOurs = measure({cli.string(), "export", "--out", ours.string(), "--in",
                                             source.string(), "--start", "10", "--end", "40"},
                                            runs, clear);
        const Measured middleTheirs =
            measure({"ffmpeg", "-nostdin", "-v", "error", "-ss", "10", "-to", "40", "-i",
                     source.string(), "-map", "0", "-c", "copy", "-y", theirs.string()},
                    runs, clear);

        const Measured endOurs = measure({cli.string(), "export", "--out", ours.string(), "--in",
                                          source.string(), "--start", "30"},
                                         runs, clear);
        const Measured endTheirs =
            measure({"ffmpeg", "-nostdin", "-v", "error", "-ss", "30", "-i", source.string(),
                     "-map", "0", "-c", "copy", "-y", theirs.string()},
                    runs, clear);

        std::printf("%.2f GB of lossless 1080p30 H.264; start-up alone: ffprobe %.3f s, "
                    "plontrim-cli %.3f s\n\n",
                    double(fs::file_size(source)) / 1e9, probeStart.seconds, cliStart.seconds);
        std::printf("%-37s %9s %9s %7s %6s | %8s %8s %6s\n", "", "ours s", "theirs s", "ratio",
                    "goal", "ours MB", "their MB", "goal");
        printRow("inspect, net of start-up (<= 0.2)", inspected, probed, 0.2, cliStart.seconds,
                 probeStart.seconds);
        printRow("whole passthrough (<= 1.0)", wholeOurs, wholeTheirs, 1.0);
        printRow("10 s to 40 s passthrough (<= 1.0)", middleOurs, middleTheirs, 1.0);
        printRow("30 s to the end passthrough (<= 1.0)", endOurs, endTheirs, 1.0);
        fs::remove_all(work);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
