// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// The longest file name, in bytes, that the file systems we write to accept.
inline constexpr size_t maximumFileNameBytes = 255;

// The name an export is given unless the user names it: the first clip's stem, " Trimmed."
// for one clip or " Joined." for more, then "mov" when the first clip is a QuickTime movie
// by its extension (any case) and "mp4" otherwise. A stem too long for the whole name to
// fit in maximumFileNameBytes (UTF-8) is shortened at a character boundary, so the save
// panel and the file system take the name as it is.
std::string suggestedExportFileName(const std::filesystem::path& firstClip, size_t clipCount);
