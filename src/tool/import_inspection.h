// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_clip.h"
#include "platform/base/progress.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

// The clips that opened, in the order given, and one "NAME: message" line per file that
// did not.
struct InspectedFiles {
    std::vector<TrimClip> clips;
    std::vector<std::string> failures;
};

using InspectFile = std::function<TrimClip(const std::filesystem::path&, const std::stop_token&)>;

// Inspects the files one after another on the calling (worker) thread, reporting i/n and
// the file's name before each. Cancellation is checked before every file and after the
// last, and a cancellation raised inside an inspection ends the whole import; any other
// failure becomes a line and the next file goes on.
InspectedFiles inspectFiles(const std::vector<std::filesystem::path>& urls,
                            const std::stop_token& stop, const ProgressCallback& progress,
                            const InspectFile& inspect);
