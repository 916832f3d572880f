// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/export_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <poll.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs commands as child processes and returns their exit code and captured output, in two ways.
// The first collects output through pipes until the streams close, and can send a signal or close
// the pipes once a marker shows up; the plain, signalling, closing and other-user runs all pass
// through it with different options. The second, PausableProcess, sends output to files and lets
// the caller wait for the child to stop itself, then resume or kill it. Both report a child ended
// by a signal as 128 plus the signal number.
struct ChildOptions {
    std::vector<std::string> command;
    std::string temporaryDirectory;
    std::string marker;       // what the output must show before the action
    int signal = 0;           // the action: send this signal,
    bool closeOutput = false; // or close the reading ends (both outputs share one)
    std::optional<UnprivilegedUser> user;
};

ProcessResult runChild(const ChildOptions& options) {
    std::array<int, 2> out{}, err{};
    if (pipe(out.data()) != 0)
        throw std::runtime_error("pipe failed");
    // With a single pipe for both streams, closing one reading end cuts off stdout and stderr
    // together. The text of both then lands in result.out and result.err stays empty.
    const bool shared = options.closeOutput;
    if (!shared && pipe(err.data()) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        setenv("TMPDIR", options.temporaryDirectory.c_str(), 1);
        dup2(out[1], STDOUT_FILENO);
        dup2(shared ? out[1] : err[1], STDERR_FILENO);
        close(out[0]);
        if (!shared)
            close(err[0]);
        // Groups go first and the user id last, since after setuid the process no longer has the
        // right to change its groups. When not running as root the switch is skipped and the
        // command runs as the current user. A failed switch ends the child with 126 before the
        // command starts.
        if (options.user && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(options.user->gid) != 0 ||
             setuid(options.user->uid) != 0))
            _exit(126);
        std::vector<char*> argv;
        for (const std::string& argument : options.command)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers
        // inherited from the parent, which would otherwise run or be flushed twice.
        _exit(127);
    }
    // The parent must drop its own writing ends, or read would never report end of file and the
    // loop below would not finish.
    close(out[1]);
    if (!shared)
        close(err[1]);

    ProcessResult result;
    std::vector<pollfd> polls = {pollfd{out[0], POLLIN, 0}};
    // Each sink shares its index with the entry in polls, so entries are disabled in place and
    // never erased.
    std::vector<std::string*> sinks = {&result.out};
    if (!shared) {
        polls.push_back(pollfd{err[0], POLLIN, 0});
        sinks.push_back(&result.err);
    }
    const std::string& watched = shared ? result.out : result.err;
    // Counts as already done when there is no marker or no action, so the loop then only collects
    // output.
    bool acted = options.marker.empty() || (options.signal == 0 && !options.closeOutput);
    size_t open = polls.size();
    // Both pipes are served in one loop because a child blocked on a full stderr pipe would never
    // finish if only stdout were being read.
    while (open > 0) {
        if (poll(polls.data(), polls.size(), -1) < 0 && errno != EINTR)
            break;
        for (size_t i = 0; i < polls.size(); ++i) {
            // Any event leads to a read, including a hang-up, so the last buffered bytes are
            // collected before end of file is seen.
            if (polls[i].fd < 0 || polls[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(polls[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(polls[i].fd);
                // poll ignores negative descriptors, which retires this entry without moving the
                // others.
                polls[i].fd = -1;
                --open;
            }
        }
        // The search covers all text collected so far, not just the last chunk, so a marker split
        // between two reads is still found.
        if (!acted && watched.find(options.marker) != std::string::npos) {
            acted = true;
            if (options.signal != 0)
                kill(child, options.signal);
            // Closing the reading ends brings open to 0 and ends the loop. Later writes by the
            // child fail with SIGPIPE or EPIPE, and nothing more is captured.
            if (options.closeOutput)
                for (pollfd& entry : polls)
                    if (entry.fd >= 0) {
                        close(entry.fd);
                        entry.fd = -1;
                        --open;
                    }
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (9) gives 137, as a shell would report it.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace

ProcessResult runExportProcess(const std::vector<std::string>& command,
                               const std::string& temporaryDirectory) {
    return runChild({command, temporaryDirectory, "", 0, false, std::nullopt});
}

ProcessResult runExportProcessAndSignal(const std::vector<std::string>& command,
                                        const std::string& temporaryDirectory,
                                        const std::string& marker, int signal) {
    return runChild({command, temporaryDirectory, marker, signal, false, std::nullopt});
}

ProcessResult runExportProcessClosingOutput(const std::vector<std::string>& command,
                                            const std::string& temporaryDirectory,
                                            const std::string& marker) {
    return runChild({command, temporaryDirectory, marker, 0, true, std::nullopt});
}

// Without root the current user already serves, so its own ids are returned. As root it falls back
// on the nobody account, and gives nothing if that is absent or has uid 0.
std::optional<UnprivilegedUser> unprivilegedUser() {
    if (geteuid() != 0)
        return UnprivilegedUser{geteuid(), getegid()};
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0)
        return std::nullopt;
    return UnprivilegedUser{nobody->pw_uid, nobody->pw_gid};
}

ProcessResult runProcessAs(const UnprivilegedUser& user, const std::vector<std::string>& command,
                           const std::string& temporaryDirectory) {
    return runChild({command, temporaryDirectory, "", 0, false, user});
}

namespace {

// A file that cannot be opened reads as an empty string.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// Output goes to files, so the child never blocks on a full pipe while nobody reads. The file
// names are fixed and truncated on opening, so each process needs an output folder of its own.
PausableProcess::PausableProcess(
    const std::vector<std::string>& command,
    const std::vector<std::pair<std::string, std::string>>& environment,
    const std::string& outputFolder)
    : m_outPath(outputFolder + "/stdout"), m_errPath(outputFolder + "/stderr") {
    // The close-on-exec flag is not passed on by dup2, so the command keeps its stdout and stderr
    // but not these extra descriptors.
    const int out = ::open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0)
        throw std::runtime_error("cannot open the output files in " + outputFolder);
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : command)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out);
    close(err);
}

// A child still running or stopped is killed and reaped here, so none outlives its object.
PausableProcess::~PausableProcess() {
    if (!m_ended)
        kill();
}

// Blocks until the child stops or ends; true means stopped. WUNTRACED is what makes waitpid return
// for a stop as well.
bool PausableProcess::waitUntilStopped() {
    if (m_ended)
        return false;
    int status = 0;
    while (waitpid(m_pid, &status, WUNTRACED) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    if (WIFSTOPPED(status))
        return true;
    // waitpid has now reaped the child, so the status must be kept: a second wait would fail, and
    // the pid may be reused.
    m_status = status;
    m_ended = true;
    return false;
}

// SIGKILL also ends a stopped process, so no SIGCONT is needed first. Does nothing once the child
// has ended.
void PausableProcess::kill() {
    if (m_ended)
        return;
    ::kill(m_pid, SIGKILL);
    finish();
}

ProcessResult PausableProcess::resume() {
    if (!m_ended)
        ::kill(m_pid, SIGCONT);
    return finish();
}

// Waits without WUNTRACED, so a further stop does not return here, only the end does. When the end
// was already recorded it goes straight to the result, which makes repeated calls harmless.
ProcessResult PausableProcess::finish() {
    if (!m_ended) {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0)
            if (errno != EINTR)
                throw std::runtime_error("waitpid failed");
        m_status = status;
        m_ended = true;
    }
    return result();
}

// Meaningful only after m_status holds an ending status. The files are read anew on each call.
ProcessResult PausableProcess::result() const {
    ProcessResult result;
    result.exitCode = WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    result.out = readWhole(m_outPath);
    result.err = readWhole(m_errPath);
    return result;
}
