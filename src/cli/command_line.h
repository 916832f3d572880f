// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// plontrim-cli: the engine without windows. Returns the process exit status.
int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
