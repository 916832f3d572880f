// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Opening a file in the app costs one inspection. This compares `plontrim-cli inspect`
// with `ffprobe -select_streams v:0 -show_entries packet=pts,flags` on the same files in
// the same run: time, bytes read (`rchar` of /proc/PID/io, against the size of the file's
// `moov` box) and peak memory, side by side:
//   - 3 minutes of 1080p30 H.264 at about 15 Mbit/s with 2 s GOPs (about 350 MB);
//   - 2 hours of low-bitrate 360p30 H.264 with 2 s GOPs.
// The files are made once with the ffmpeg command line and kept in PLONTRIM_BENCH_MEDIA
// (default: "media" beside this program). Run from an optimised build without sanitizers.
// Usage: inspect_bench [--cli PATH] [--runs N]

#include "platform/base/process_settings.h"
#include "support/bench_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

// The size of the file's top-level `moov` box: what reading the header alone costs.
long long movieBoxSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const long long fileSize = static_cast<long long>(fs::file_size(file));
    long long offset = 0;
    while (offset + 8 <= fileSize) {
        unsigned char header[16] = {};
        in.seekg(offset);
        in.read(reinterpret_cast<char*>(header), sizeof header);
        long long size = 0;
        for (int i = 0; i < 4; ++i)
            size = (size << 8) | header[i];
        if (size == 1) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | header[i];
        } else if (size == 0) {
            size = fileSize - offset;
        }
        if (std::string(reinterpret_cast<const char*>(header) + 4, 4) == "moov")
            return size;
        if (size < 8)
            break;
        offset += size;
    }
    return -1;
}

double megabytes(long long bytes) {
    return double(bytes) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    applyProcessSettings();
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
            {"3 min 1080p30, 15 Mbit/s", threeMinutes1080p(media)},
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

    bool fastEnough = true, readsLittle = true, smallEnough = true;
    std::printf("%-26s %7s %7s | %9s %9s %6s %6s | %9s %9s %6s | %8s %8s\n", "file", "MB",
                "moov MB", "ffprobe s", "inspect s", "ratio", "net", "ffprobe", "inspect", "goal",
                "ffprobe", "inspect");
    std::printf("%-26s %7s %7s | %9s %9s %6s %6s | %9s %9s %6s | %8s %8s\n", "", "", "", "", "", "",
                "ratio", "read MB", "read MB", "", "peak MB", "peak MB");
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
        Run probeMost, inspectMost;
        for (int i = 0; i < runs; ++i) {
            const Run probed = run(ffprobe);
            const Run inspected = run(inspect);
            probeTimes.push_back(probed.seconds);
            inspectTimes.push_back(inspected.seconds);
            probeMost.peakKilobytes = std::max(probeMost.peakKilobytes, probed.peakKilobytes);
            probeMost.bytesRead = std::max(probeMost.bytesRead, probed.bytesRead);
            inspectMost.peakKilobytes =
                std::max(inspectMost.peakKilobytes, inspected.peakKilobytes);
            inspectMost.bytesRead = std::max(inspectMost.bytesRead, inspected.bytesRead);
        }
        const double probe = median(probeTimes);
        const double ours = median(inspectTimes);
        const double ratio = ours / probe;
        const double netRatio =
            std::max(0.0, ours - cliStart.seconds) / std::max(1e-9, probe - probeStart.seconds);
        const long long movie = movieBoxSize(subject.file);
        // What the tool reads besides the file (its own start-up) is counted against it.
        const bool readGoal =
            movie > 0 && inspectMost.bytesRead >= 0 && inspectMost.bytesRead <= movie + (1 << 20);
        const double peak = double(inspectMost.peakKilobytes) / 1024;
        const double probePeak = double(probeMost.peakKilobytes) / 1024;
        fastEnough &= ratio <= 0.2;
        readsLittle &= readGoal;
        smallEnough &= peak < 50 || peak < probePeak;
        std::printf("%-26s %7.1f %7.2f | %9.3f %9.3f %6.3f %6.3f | %9.1f %9.2f %6s | %8.1f %8.1f\n",
                    subject.what, megabytes(static_cast<long long>(fs::file_size(subject.file))),
                    megabytes(movie), probe, ours, ratio, netRatio, megabytes(probeMost.bytesRead),
                    megabytes(inspectMost.bytesRead), readGoal ? "met" : "NOT", probePeak, peak);
    }
    std::printf("\ngoals on every file:\n"
                "  time at most 0.2 of ffprobe's:                      %s\n"
                "  bytes read at most the moov box + 1 MiB:            %s\n"
                "  peak memory under 50 MB or under ffprobe's own peak: %s\n",
                fastEnough ? "met" : "not met (see the net ratio)", readsLittle ? "met" : "not met",
                smallEnough ? "met" : "not met");
    return 0;
}
