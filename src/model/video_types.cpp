// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/video_types.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Works out which MIME types and file name extensions count as video. Two types are fixed; the
// third is looked up under "*.m4v" in the system's globs files, with the generic type as the
// fallback. videoTypes tries the files in lookup order and keeps its answer for the life of the
// process, while videoTypesFrom reads the one file it is given on every call.
constexpr const char* mpeg4Movie = "video/mp4";
constexpr const char* quickTimeMovie = "video/quicktime";
constexpr const char* genericMovie = "video/*";

// The highest-weighted type the globs file gives "*.m4v". Lines are "weight:type:glob".
std::optional<std::string> m4vTypeIn(const std::filesystem::path& globsFile) {
    // A file that cannot be opened yields no lines, so it gives none, just like a file without an
    // entry.
    std::ifstream in(globsFile);
    std::string line;
    // Below zero, so that an entry of weight 0 can still win.
    int bestWeight = -1;
    std::optional<std::string> best;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string weight, type, glob;
        // Fields after the third are ignored, so a line with trailing flags still matches by its
        // glob.
        if (!std::getline(fields, weight, ':') || !std::getline(fields, type, ':') ||
            !std::getline(fields, glob, ':'))
            continue;
        if (glob != "*.m4v" || type.empty())
            continue;
        int value = std::atoi(weight.c_str());
        // Of equal weights the first stays: with 50, 80 and 80 in turn, the second line's type is
        // returned.
        if (value > bestWeight) {
            bestWeight = value;
            best = type;
        }
    }
    return best;
}

// XDG_DATA_HOME first, then XDG_DATA_DIRS, as the MIME database is looked up.
std::vector<std::filesystem::path> mimeGlobsFiles() {
    std::vector<std::filesystem::path> files;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A variable set to an empty string counts as unset.
    if (dataHome && *dataHome)
        files.emplace_back(std::filesystem::path(dataHome) / "mime/globs2");
    else if (home && *home)
        files.emplace_back(std::filesystem::path(home) / ".local/share/mime/globs2");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::istringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':'))
        if (!dir.empty())
            files.emplace_back(std::filesystem::path(dir) / "mime/globs2");
    return files;
}

} // namespace

std::vector<std::string> videoTypesFrom(const std::filesystem::path& globsFile) {
    return {mpeg4Movie, quickTimeMovie, m4vTypeIn(globsFile).value_or(genericMovie)};
}

const std::vector<std::string>& videoTypes() {
    static const std::vector<std::string> types = [] {
        // The first file with an entry decides; weights are compared only within one file, so
        // weight 10 in an earlier file beats 80 in a later one.
        for (const auto& file : mimeGlobsFiles())
            if (auto type = m4vTypeIn(file))
                return std::vector<std::string>{mpeg4Movie, quickTimeMovie, *type};
        return std::vector<std::string>{mpeg4Movie, quickTimeMovie, genericMovie};
    }();
    return types;
}

const std::set<std::string>& videoExtensions() {
    static const std::set<std::string> extensions = {"mp4", "mov", "m4v"};
    return extensions;
}

std::string lowerCaseExtension(const std::filesystem::path& file) {
    // Only the last suffix counts: "a.b.MOV" gives "mov", and a file named just ".mov" has no
    // extension.
    std::string extension = file.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    // ASCII only: a byte of a multi-byte character is never changed.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension;
}

const std::vector<std::string>& videoExtensionList() {
    // Must hold the same entries as videoExtensions; this one exists because a set would sort
    // them.
    static const std::vector<std::string> extensions = {"mp4", "mov", "m4v"};
    return extensions;
}
