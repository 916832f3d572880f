// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/process.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Runs a program to completion with TMPDIR set to `temporaryDirectory`.
ProcessResult runExportProcess(const std::vector<std::string>& command,
                               const std::string& temporaryDirectory);

// Runs a program with TMPDIR set to `temporaryDirectory`; once its stderr has shown
// `marker`, sends it `signal`. Returns when it has ended, with both outputs.
ProcessResult runExportProcessAndSignal(const std::vector<std::string>& command,
                                        const std::string& temporaryDirectory,
                                        const std::string& marker, int signal);

// Runs a program with TMPDIR set and both of its outputs on one pipe, as `2>&1 | head`
// gives it; once the output has shown `marker`, closes the reading end. `out` holds what
// was read until then.
ProcessResult runExportProcessClosingOutput(const std::vector<std::string>& command,
                                            const std::string& temporaryDirectory,
                                            const std::string& marker);

// A user whom file permissions bind: this process's own when it is not root, else
// "nobody"; none when there is no such account.
struct UnprivilegedUser {
    uid_t uid;
    gid_t gid;
};
std::optional<UnprivilegedUser> unprivilegedUser();

// Runs a program to completion as `user`, with TMPDIR set.
ProcessResult runProcessAs(const UnprivilegedUser& user, const std::vector<std::string>& command,
                           const std::string& temporaryDirectory);

// A program started with these variables added to this process's environment, its outputs
// going to files, for a test that stops it at a pause point (PLONTRIM_TEST_PAUSE_AT) and
// then kills it or lets it go on. Killed when the object dies, if still running.
class PausableProcess {
public:
    PausableProcess(const std::vector<std::string>& command,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    const std::string& outputFolder);
    ~PausableProcess();
    PausableProcess(const PausableProcess&) = delete;
    PausableProcess& operator=(const PausableProcess&) = delete;

    // Waits until it has stopped itself (true) or ended (false, with its result kept).
    bool waitUntilStopped();
    // Ends it with SIGKILL, as a crash or the OOM killer would, and reaps it.
    void kill();
    // Lets a stopped process go on and waits for its end.
    ProcessResult resume();
    // Its result once it has ended.
    ProcessResult result() const;

private:
    ProcessResult finish();

    pid_t m_pid = -1;
    std::string m_outPath, m_errPath;
    int m_status = 0;
    bool m_ended = false;
};
