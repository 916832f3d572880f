// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int exitCode = -1; // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Runs a program (looked up on PATH) to completion, capturing both of its outputs.
ProcessResult runProcess(const std::vector<std::string>& command);
