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

struct ExportClipArgument {
    std::filesystem::path file;
    std::optional<double> start; // seconds
    std::optional<double> end;
};

struct ExportArguments {
    std::optional<std::filesystem::path> out;
    bool reencode = false;
    std::vector<ExportClipArgument> clips;
};

// export [--out PATH] [--reencode] --in FILE [--start S] [--end E] ...; --start and --end
// belong to the --in before them. Throws UsageError.
ExportArguments parseExportArguments(const std::vector<std::string>& arguments);

// Seconds ("12.5") or minutes and seconds ("1:02.50", also "1:01:02.5"); none when the text
// is not a time at or after zero.
std::optional<double> parseTimeArgument(const std::string& text);

// Moves the clip's trim points to the keyframes nearest the asked times, within the same
// windows as the tool's handles: the start from the first keyframe up to just below the
// end, then the end from just above the start up to the last time. A time with no
// keyframe in its window leaves that point as it was.
void snapTrim(TrimClip& clip, std::optional<double> start, std::optional<double> end);

// The name the tool suggests, in the first clip's folder: its stem, " Trimmed." for one
// clip or " Joined." for more, and "mov" when the first clip is a QuickTime movie by its
// extension, else "mp4".
std::filesystem::path suggestedDestination(const std::vector<TrimClip>& clips);
