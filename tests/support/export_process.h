#pragma once

#include "support/process.h"

#include <optional>
#include <string>
#include <sys/types.h>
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
