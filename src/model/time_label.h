// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// "m:ss.hh" for a time in seconds: minutes grow past 59, hundredths are truncated.
// "—" for a negative or non-finite time.
std::string timeLabel(double seconds);
