// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the benchmarks share: running the tools being compared, making long test media once,
// and the figures they print.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
    long long bytesRead = -1; // the child's `rchar` of /proc/PID/io; -1 when unknown
};

// Runs a program with its output thrown away; wall time, the child's peak memory and the
// bytes it read through system calls (page cache hits included).
Run run(const std::vector<std::string>& command);

// Runs a bash script, failing on its first failing command.
void shell(const std::string& script);

// A long H.264 + AAC file in `folder`, made once: a short segment is encoded and then
// copied end to end, far quicker than encoding the whole length, with the same structure.
// `pictureFilters` (",noise=...") follow the test picture's source.
std::filesystem::path makeMedia(const std::filesystem::path& folder, const std::string& name,
                                const std::string& size, const std::string& rateControl,
                                int segmentSeconds, int copies,
                                const std::string& pictureFilters = "");

// The benchmarks' common long file: 3 minutes of 1080p30 H.264 at a constant 15 Mbit/s
// with AAC, made once in `folder`. One recipe for the one name, so that no benchmark finds
// a file another made some other way.
std::filesystem::path threeMinutes1080p(const std::filesystem::path& folder);

double median(std::vector<double> values);

// A program running in the background with its output thrown away (or its standard error
// kept in a pipe), for measuring while it runs; stopped and reaped when this goes.
class Background {
public:
    explicit Background(const std::vector<std::string>& command,
                        const std::vector<std::string>& environment = {},
                        bool keepStandardError = false);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    int pid() const { return m_pid; }
    // The read end of the child's standard error, or -1 when it was thrown away.
    int standardError() const { return m_stderr; }
    bool running() const;
    // SIGTERM, then SIGKILL after a grace period; reaps the child.
    void stop();

private:
    int m_pid = -1;
    int m_stderr = -1;
};

// User plus system time a running process has used so far, all its threads.
double cpuSeconds(int pid);
// The process's resident memory now (VmRSS), in kilobytes.
long residentKilobytes(int pid);

// The "All:" figure of ffmpeg's ssim filter comparing the video of `encoded` with
// [start, end) seconds of `source`'s.
double ssim(const std::filesystem::path& encoded, const std::filesystem::path& source, int start,
            int end);

// plontrim-cli of the same build tree.
std::filesystem::path defaultCli();

// The command line every benchmark takes: [--cli PATH] [--runs N], and the folder that
// keeps the long media, PLONTRIM_BENCH_MEDIA or "media" beside the program.
struct Options {
    std::filesystem::path cli;
    int runs = 0;
    std::filesystem::path media;
};
// None, with the reason on stderr, when the command line tool is not there.
std::optional<Options> parseOptions(int argc, char* argv[], int defaultRuns);

} // namespace bench
