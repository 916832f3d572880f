// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_clip.h"

#include <filesystem>
#include <string>

// The clip record as one JSON object: url (and urlBytes, the name's bytes in hex, when they
// are not valid UTF-8), first, last, start, end, keyframes (times as
// {"value","timescale","seconds"}), codec, size, transform, fps, videoFormats and
// audioFormats.
std::string clipJson(const TrimClip& clip);

// The record of a file that could not be inspected: {"url","error"}, with urlBytes as in
// clipJson.
std::string failureJson(const std::filesystem::path& url, const std::string& message);

// The text with every sequence that is not valid UTF-8 replaced by U+FFFD, one for each
// longest start of a sequence that cannot be completed.
std::string withValidUtf8(const std::string& text);

// A JSON string literal, quoted and escaped, always valid UTF-8.
std::string jsonString(const std::string& text);

// The line that tells of a failed file on stderr: "FILE: message", FILE as given, so the
// file is named once; the message alone when it names the file already (some of the
// engine's own messages do).
std::string failureLine(const std::filesystem::path& url, const std::string& message);
