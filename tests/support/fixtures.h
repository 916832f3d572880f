// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A media file made at test time by the recipe tests/fixtures/<name>.sh, which writes the
// file named by its first argument (usually with the ffmpeg command line). Made once per
// build tree and shared by every test process; safe when tests run in parallel.
std::filesystem::path fixture(const std::string& name);

// Settings that recipes read from their environment (PLONTRIM_FIXTURE_SECONDS, _KEYINT and
// _PATTERN; see tests/fixtures/gop2_9s.mp4.sh), and the tag that names the file made with
// them: "matrix" makes gop2_9s.matrix.mp4.
struct FixtureVariant {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> settings;
};
std::filesystem::path fixture(const std::string& name, const FixtureVariant& variant);

// A fresh empty directory under the build tree for one test's outputs.
std::filesystem::path scratchDirectory(const std::string& testName);
