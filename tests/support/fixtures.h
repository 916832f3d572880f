#pragma once

#include <filesystem>
#include <string>

// A media file made at test time by the recipe tests/fixtures/<name>.sh, which writes the
// file named by its first argument (usually with the ffmpeg command line). Made once per
// build tree and shared by every test process; safe when tests run in parallel.
std::filesystem::path fixture(const std::string& name);

// A fresh empty directory under the build tree for one test's outputs.
std::filesystem::path scratchDirectory(const std::string& testName);
