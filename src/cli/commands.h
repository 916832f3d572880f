// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Each command takes the arguments after its name and returns the exit status.
int runInspectCommand(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err);
int runCheckCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);
int runExportCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err);
