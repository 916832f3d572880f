#pragma once

#include "support/process.h"

#include <string>
#include <vector>

// Runs a program with TMPDIR set to `temporaryDirectory`; once its stderr has shown
// `marker`, sends it `signal`. Returns when it has ended, with both outputs.
ProcessResult runExportProcessAndSignal(const std::vector<std::string>& command,
                                        const std::string& temporaryDirectory,
                                        const std::string& marker, int signal);
