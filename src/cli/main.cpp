// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/command_line.h"
#include "engine/files/in_flight_journal.h"
#include "platform/base/process_settings.h"

#include <iostream>

int main(int argc, char* argv[]) {
    applyProcessSettings();
    // What a run killed before its clean-up left behind goes first.
    removeLeftoversOfEndedRuns();
    return runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
