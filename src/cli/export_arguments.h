// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_clip.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A command line that cannot be run as written; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A trim point as asked for: the text as typed, for messages, and its seconds.
struct TimeArgument {
    std::string text;
    double seconds = 0;
};

struct ExportClipArgument {
    std::filesystem::path file;
    std::optional<TimeArgument> start;
    std::optional<TimeArgument> end;
};

struct ExportArguments {
    std::optional<std::filesystem::path> out;
    bool reencode = false;
    bool exact = false; // trim points are frames, not keyframes
    std::vector<ExportClipArgument> clips;
};

// How a time is written on the command line, for help and messages.
inline constexpr const char* timeFormats =
    "seconds (90.5), m:ss.xx (1:30.50) or h:mm:ss.xx (1:01:30.50)";

// export [--out PATH] [--reencode] [--exact] --in FILE [--start S] [--end E] ...; --start and --end
// belong to the --in before them. Throws UsageError.
ExportArguments parseExportArguments(const std::vector<std::string>& arguments);

// Seconds ("12.5"), minutes and seconds ("1:02.50") or hours, minutes and seconds
// ("1:01:02.5"), with an optional leading minus; none when the text is not a time.
std::optional<double> parseTimeArgument(const std::string& text);

// Refuses trim points that lie outside the clip or out of order: a time below zero or
// past the clip's last time, or a start at or after the end (the clip's own trim point
// standing in for one not asked for). The message names the option, the clip by its
// number from 1 and its length. Throws UsageError.
void checkTrimArguments(const TrimClip& clip, size_t number, const ExportClipArgument& argument);

// Moves the clip's trim points as the tool's handles do (TrimSnapping): the start first,
// then the end within the window the new start leaves. A time with no
// keyframe in its window leaves that point as it was.
void snapTrim(TrimClip& clip, std::optional<double> start, std::optional<double> end);

// Moves the clip's trim points to frames and marks it exact: the start to the frame shown
// at its time, the end to the frame shown at its time, which the range leaves out (the
// clip's end at or past its last time). A time with no frame in its window leaves that
// point as it was.
void exactTrim(TrimClip& clip, std::optional<double> start, std::optional<double> end);

// "clip 1: 0:04.00 – 0:06.00": the range a clip will be cut to.
std::string trimRangeLine(const TrimClip& clip, size_t number);

// Where the export goes: --out as given; a folder named by --out (an existing one, or any
// path ending in a separator) gets the tool's suggested name (suggestedExportFileName)
// inside it; without --out, the suggested name in the first clip's folder.
std::filesystem::path exportDestination(const ExportArguments& arguments);
