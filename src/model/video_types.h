// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// The content types of accepted videos, as MIME types, in order: MPEG-4 movie, QuickTime
// movie, and the type this system registers for ".m4v" (the generic movie type when it
// registers none). Built once on first use.
const std::vector<std::string>& videoTypes();

// The same list read from a shared MIME database globs file (freedesktop "globs2").
std::vector<std::string> videoTypesFrom(const std::filesystem::path& globsFile);

// The accepted lower-case file name extensions: "mp4", "mov", "m4v".
const std::set<std::string>& videoExtensions();

// A file name's extension without its dot, ASCII letters lower-cased ("mov" for
// "Beach.MOV"); empty when the name has none.
std::string lowerCaseExtension(const std::filesystem::path& file);

// The same extensions in the order the open panel lists them: "mp4", "mov", "m4v".
const std::vector<std::string>& videoExtensionList();
