#pragma once

#include "model/trim_clip.h"

#include <filesystem>
#include <string>

// The clip record as one JSON object: url, first, last, start, end, keyframes (times as
// {"value","timescale","seconds"}), codec, size, transform, fps, videoFormats and
// audioFormats.
std::string clipJson(const TrimClip& clip);

// The record of a file that could not be inspected: {"url","error"}.
std::string failureJson(const std::filesystem::path& url, const std::string& message);

// A JSON string literal, quoted and escaped.
std::string jsonString(const std::string& text);

// The line that tells of a failed file on stderr: the message as it is when it names the
// file already, else "FILE: message".
std::string failureLine(const std::filesystem::path& url, const std::string& message);
