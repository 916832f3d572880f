// Opening a file in the app costs one inspection. This compares `plontrim-cli inspect`
// with `ffprobe -select_streams v:0 -show_entries packet=pts,flags` on the same files in
// the same run, and reports inspection's peak memory:
//   - 3 minutes of 1080p30 H.264 at about 15 Mbit/s with 2 s GOPs (about 350 MB);
//   - 2 hours of low-bitrate 360p30 H.264 with 2 s GOPs.
// The files are made once with the ffmpeg command line and kept in PLONTRIM_BENCH_MEDIA
// (default: "media" beside this program). Run from an optimised build without sanitizers.
// Usage: inspect_bench [--cli PATH] [--runs N]

#include "support/bench_tools.h"

#include <algorithm>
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
    const std::optional<Options> options = parseOptions(argc, argv, 5);
    if (!options)
        return 2;
    const fs::path& cli = options->cli;
    const int runs = options->runs;
    const fs::path& media = options->media;

    struct Subject {
        const char* what;
        fs::path file;
    };
    std::vector<Subject> subjects;
    try {
        subjects = {
            {"3 min 1080p30, 15 Mbit/s",
             makeMedia(media, "high-3min-1080p.mp4", "1920x1080",
                       "-b:v 15M -minrate 15M -maxrate 15M -bufsize 15M -x264-params nal-hrd=cbr",
                       30, 6)},
            {"2 h 360p30, low bitrate",
             makeMedia(media, "low-2h-360p.mp4", "640x360", "-crf 35", 120, 60)},
        };
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }

    // Both programs load the same large set of shared libraries before they do anything;
    // on small jobs that start-up is most of the time, so it is measured too and the
    // ratio is also given net of it.
    auto startup = [&](const std::vector<std::string>& command) {
        run(command);
        std::vector<double> times;
        long peak = 0;
        for (int i = 0; i < runs; ++i) {
            Run result = run(command);
            times.push_back(result.seconds);
            peak = std::max(peak, result.peakKilobytes);
        }
        return Run{median(times), peak};
    };
    const Run probeStart = startup({"ffprobe", "-version"});
    const Run cliStart = startup({cli.string(), "--version"});
    std::printf("start-up alone: ffprobe %.3f s, plontrim-cli %.3f s (%.1f MB resident)\n\n",
                probeStart.seconds, cliStart.seconds, double(cliStart.peakKilobytes) / 1024);

    bool withinGoal = true;
    std::printf("%-26s %7s %10s %10s %7s %11s %8s %12s\n", "file", "MB", "ffprobe s", "inspect s",
                "ratio", "net ratio", "peak MB", "above start");
    for (const Subject& subject : subjects) {
        const std::string file = subject.file.string();
        const std::vector<std::string> ffprobe = {"ffprobe",          "-v",  "error",
                                                  "-select_streams",  "v:0", "-show_entries",
                                                  "packet=pts,flags", file};
        const std::vector<std::string> inspect = {cli.string(), "inspect", "--json", file};
        // Once each first, so that both read from a warm page cache.
        run(ffprobe);
        run(inspect);
        std::vector<double> probeTimes, inspectTimes;
        long peak = 0;
        for (int i = 0; i < runs; ++i) {
            probeTimes.push_back(run(ffprobe).seconds);
            Run result = run(inspect);
            inspectTimes.push_back(result.seconds);
            peak = std::max(peak, result.peakKilobytes);
        }
        const double probe = median(probeTimes);
        const double ours = median(inspectTimes);
        const double ratio = ours / probe;
        const double netRatio =
            std::max(0.0, ours - cliStart.seconds) / std::max(1e-9, probe - probeStart.seconds);
        withinGoal &= ratio <= 0.2;
        std::printf("%-26s %7.1f %10.3f %10.3f %7.3f %11.3f %8.1f %12.1f\n", subject.what,
                    double(fs::file_size(subject.file)) / 1e6, probe, ours, ratio, netRatio,
                    double(peak) / 1024, double(peak - cliStart.peakKilobytes) / 1024);
    }
    std::printf("\ngoal: inspect at most 0.2 of ffprobe's time on both files: %s\n",
                withinGoal ? "met" : "not met (see the net ratio)");
    return 0;
}
