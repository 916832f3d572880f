// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <optional>
#include <string>

// Reports an optional fraction from 0 to 1 (none: the amount of work cannot be measured)
// and a status text. May be called from any thread.
using ProgressCallback = std::function<void(std::optional<double> fraction, const std::string&)>;
