// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/bench_tools.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace bench {

namespace {

// Read while the child has ended but is not yet reaped: its counters are final.
long long bytesReadBy(pid_t child) {
    // Each line of this file is a name ending in a colon and a number, so the extractions below
    // walk it pair by pair. A file that cannot be opened, or one without the key, ends the loop at
    // once and gives -1.
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

} // namespace

Run run(const std::vector<std::string>& command) {
    // These pointers borrow the strings in `command`, which must hold at least the program's name.
    // execvp needs the closing null to find the end of the list.
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        FILE* null = std::fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), STDOUT_FILENO);
            dup2(fileno(null), STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise be flushed twice. The 127 reaches the parent as a non-zero status, so a
        // program that cannot be started makes run() throw.
        _exit(127);
    }
    siginfo_t ended{};
    // WNOWAIT waits for the end but leaves the child unreaped, so its /proc entry is still there
    // for bytesReadBy(). Reaping first would lose the counters.
    if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0)
        throw std::runtime_error("wait failed");
    const long long bytesRead = bytesReadBy(child);
    int status = 0;
    rusage usage{};
    // This reaps the child and fills `usage` for it alone, where getrusage(RUSAGE_CHILDREN) would
    // give the largest peak among all children waited for so far. Linux reports ru_maxrss in
    // kilobytes.
    if (wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error("wait failed");
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + command.front() + " " + command.back());
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss, bytesRead};
}

void shell(const std::string& script) {
    // The script sits between single quotes, so one inside it would end the quoting. With
    // pipefail, a failure anywhere in a pipeline counts too.
    if (std::system(("bash -euo pipefail -c '" + script + "'").c_str()) != 0)
        throw std::runtime_error("could not make the media:\n" + script);
}

// A short segment is encoded and then copied end to end: far quicker than encoding the
// whole length, and the result has the same structure.
fs::path makeMedia(const fs::path& folder, const std::string& name, const std::string& size,
                   const std::string& rateControl, int segmentSeconds, int copies,
                   const std::string& pictureFilters) {
    // The name alone decides whether the file is reused: a changed size, rate or filter has no
    // effect until the name changes or the old file is deleted.
    const fs::path target = folder / name;
    if (fs::exists(target))
        return target;
    fs::create_directories(folder);
    std::cerr << "making " << target << " (once)...\n";
    const std::string segment = (folder / ("segment-" + name)).string();
    const std::string list = (folder / ("list-" + name + ".txt")).string();
    const std::string partial = (folder / ("partial-" + name)).string();
    // At 30 pictures a second, -g 60 puts a keyframe every 2 s, and a zero scene-cut threshold
    // keeps others from being added. A 30 s segment is 900 pictures, exactly 15 such groups, so
    // the copies join on the same rhythm.
    shell("ffmpeg -v error -nostdin -y -f lavfi -i \"testsrc2=size=" + size +
          ":rate=30:duration=" + std::to_string(segmentSeconds) + pictureFilters +
          "\" -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
          std::to_string(segmentSeconds) +
          " -c:v libx264 -preset ultrafast -g 60 -keyint_min 60 -sc_threshold 0 "
          "-pix_fmt yuv420p " +
          rateControl + " -c:a aac -b:a 96k -shortest -f mp4 " + segment);
    std::string lines;
    // Bare file names are enough because the concat demuxer resolves them against the list's own
    // folder, where the segment also lies.
    for (int i = 0; i < copies; ++i)
        lines += "file " + fs::path(segment).filename().string() + "\n";
    shell("printf \"%s\" \"" + lines + "\" > " + list);
    shell("ffmpeg -v error -nostdin -y -f concat -safe 0 -i " + list + " -c copy -f mp4 " +
          partial);
    // The final name appears only once the file is complete, as a failed command throws before
    // this. An interrupted run therefore leaves no half-made target for the check above to accept,
    // and -y overwrites its scratch files next time.
    fs::rename(partial, target);
    fs::remove(segment);
    fs::remove(list);
    return target;
}

fs::path threeMinutes1080p(const fs::path& folder) {
    // 30 s copied 6 times makes the 180 s.
    return makeMedia(folder, "high-3min-1080p.mp4", "1920x1080",
                     "-b:v 15M -minrate 15M -maxrate 15M -bufsize 15M -x264-params nal-hrd=cbr", 30,
                     6);
}

double median(std::vector<double> values) {
    // Sorting works on the function's own copy, so the caller's order is kept. An even count gives
    // the upper of the two middle values: 1, 2, 3, 4 gives index 2, which is 3. The list must not
    // be empty.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Background::Background(const std::vector<std::string>& command,
                       const std::vector<std::string>& environment, bool keepStandardError) {
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    // The pipe has to exist before the fork for both processes to share it.
    if (keepStandardError && pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        // putenv keeps the pointer rather than a copy, which is fine here as the strings last
        // until execvp. Running in the child, it leaves the parent's environment alone. Each
        // setting has the form NAME=value.
        for (const std::string& setting : environment)
            putenv(const_cast<char*>(setting.c_str()));
        FILE* null = std::fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), STDOUT_FILENO);
            dup2(keepStandardError ? pipeEnds[1] : fileno(null), STDERR_FILENO);
        }
        if (keepStandardError)
            close(pipeEnds[0]);
        execvp(argv[0], argv.data());
        // The constructor does not learn of a failed start: the child just ends with 127, and
        // running() then turns false.
        _exit(127);
    }
    if (keepStandardError) {
        // While the parent held a write end, reading the child's standard error could never reach
        // end of file.
        close(pipeEnds[1]);
        m_stderr = pipeEnds[0];
    }
}

Background::~Background() {
    stop();
}

bool Background::running() const {
    if (m_pid <= 0)
        return false;
    // With WNOHANG, waitid also returns 0 when the child has not ended, and then si_pid stays 0;
    // that is what tells the two cases apart. WNOWAIT leaves the reaping to stop().
    siginfo_t state{};
    return waitid(P_PID, static_cast<id_t>(m_pid), &state, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           state.si_pid == 0;
}

void Background::stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Up to 40 waits of 50 ms give the child about 2 s to end by itself. Since running() never
        // reaps, the pid still belongs to this child when SIGKILL is sent.
        for (int i = 0; i < 40 && running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (running())
            kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        // Clearing the pid, and the descriptor below, makes a second call harmless, as when the
        // destructor follows an explicit stop(). A descriptor taken from standardError() is closed
        // from then on.
        m_pid = -1;
    }
    if (m_stderr >= 0) {
        close(m_stderr);
        m_stderr = -1;
    }
}

double cpuSeconds(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The command name may hold spaces and brackets: the fields follow its last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        throw std::runtime_error("no such process: " + std::to_string(pid));
    // Skips the bracket and the space after it, so that the first field read is the state.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // utime and stime are the 14th and 15th fields; the state (3rd) comes first here.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            user = std::stoull(field);
        else if (index == 15)
            system = std::stoull(field);
    }
    // Both counts are in clock ticks: at 100 ticks a second, 150 user and 50 system ticks make 2.0
    // s.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long residentKilobytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long value = 0;
            status >> value;
            return value;
        }
        // Dropping the rest of the line keeps its values from being read as keys. A process that
        // is gone, or has ended and has no VmRSS line, gives 0, where cpuSeconds() throws if the
        // process is gone.
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// The reference is cut by a filter, frame-exactly: seeking the input would repeat its first
// picture and shift every comparison by a frame.
double ssim(const fs::path& encoded, const fs::path& source, int start, int end) {
    const fs::path log = encoded.parent_path() / (encoded.stem().string() + "-ssim.txt");
    // The summary is logged at info level, so -v error would leave the log without it. Both
    // streams are restarted at time zero because the filter pairs pictures by timestamp.
    shell("ffmpeg -nostdin -v info -i \"" + encoded.string() + "\" -i \"" + source.string() +
          "\" -lavfi \"[1:v]trim=start=" + std::to_string(start) + ":end=" + std::to_string(end) +
          ",setpts=PTS-STARTPTS[reference];[0:v]setpts=PTS-STARTPTS[ours];[ours][reference]ssim\"" +
          " -f null - 2> \"" + log.string() + "\"");
    std::ifstream file(log);
    if (!file)
        throw std::runtime_error("no ssim output");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The figure follows "All:" on ffmpeg's summary line.
    const size_t label = text.find("All:");
    // The digit check turns away a figure such as "nan", which stod would accept. stod then stops
    // at the first character that is not part of the number.
    if (label == std::string::npos || label + 4 >= text.size() ||
        !std::isdigit(static_cast<unsigned char>(text[label + 4])))
        throw std::runtime_error("no ssim figure in ffmpeg's output");
    return std::stod(text.substr(label + 4));
}

fs::path defaultCli() {
    // The build tree keeps the benchmarks in bench/ and the command line tool in src/.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // A benchmark at build/bench/x gives build/src/plontrim-cli.
    return self.parent_path().parent_path() / "src" / "plontrim-cli";
}

std::optional<Options> parseOptions(int argc, char* argv[], int defaultRuns) {
    Options options{defaultCli(), defaultRuns, {}};
    // Arguments are taken in pairs: an unknown option is skipped with its value, and a last one
    // without a value is ignored. A run count that is not a number becomes 0 in atoi and is raised
    // to 1, so the benchmarks have at least one figure for median().
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cli")
            options.cli = argv[i + 1];
        else if (option == "--runs")
            options.runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (!fs::exists(options.cli)) {
        std::cerr << "no plontrim-cli at " << options.cli << " (use --cli PATH)\n";
        return std::nullopt;
    }
    // Only the path is chosen here; makeMedia() creates the folder when it first needs it.
    const char* mediaVariable = std::getenv("PLONTRIM_BENCH_MEDIA");
    options.media = mediaVariable ? fs::path(mediaVariable)
                                  : fs::read_symlink("/proc/self/exe").parent_path() / "media";
    return options;
}

} // namespace bench
