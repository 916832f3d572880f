#include "cli/export_arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty() ||
        !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseTimeArgument(const std::string& text) {
    double total = 0;
    size_t from = 0;
    int fields = 0;
    for (;;) {
        const size_t colon = text.find(':', from);
        const std::string field =
            text.substr(from, colon == std::string::npos ? colon : colon - from);
        const std::optional<double> value = parseNumber(field);
        if (!value)
            return std::nullopt;
        ++fields;
        if (colon == std::string::npos) {
            // Minutes and hours count whole; only the last field may have a fraction, and
            // after a colon the seconds stay below 60.
            if (fields > 1 && *value >= 60)
                return std::nullopt;
            return total * 60 + *value;
        }
        if (fields > 2 || *value != std::floor(*value) || (fields == 2 && *value >= 60))
            return std::nullopt;
        total = total * 60 + *value;
        from = colon + 1;
    }
}

ExportArguments parseExportArguments(const std::vector<std::string>& arguments) {
    ExportArguments parsed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw UsageError(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--reencode") {
            parsed.reencode = true;
        } else if (argument == "--out") {
            if (parsed.out)
                throw UsageError("--out is given twice");
            parsed.out = value();
        } else if (argument == "--in") {
            parsed.clips.push_back({value(), std::nullopt, std::nullopt});
        } else if (argument == "--start" || argument == "--end") {
            const std::string& text = value();
            if (parsed.clips.empty())
                throw UsageError(argument + " must follow the --in it applies to");
            const std::optional<double> seconds = parseTimeArgument(text);
            if (!seconds)
                throw UsageError("\"" + text + "\" is not a time (seconds, or m:ss.xx)");
            ExportClipArgument& clip = parsed.clips.back();
            std::optional<double>& slot = argument == "--start" ? clip.start : clip.end;
            if (slot)
                throw UsageError(argument + " is given twice for " + clip.file.string());
            slot = seconds;
        } else {
            throw UsageError("unknown option \"" + argument + "\"");
        }
    }
    if (parsed.clips.empty())
        throw UsageError("no clip: give at least one --in FILE");
    return parsed;
}

void snapTrim(TrimClip& clip, std::optional<double> start, std::optional<double> end) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (start) {
        const SecondsRange window{clip.first.seconds(),
                                  std::nextafter(clip.end.seconds(), -infinity)};
        if (window.lower <= window.upper)
            if (std::optional<CMTime> keyframe = clip.closestKeyframe(*start, window))
                clip.start = *keyframe;
    }
    if (end) {
        const SecondsRange window{std::nextafter(clip.start.seconds(), infinity),
                                  clip.last.seconds()};
        if (window.lower <= window.upper)
            if (std::optional<CMTime> keyframe = clip.closestKeyframe(*end, window))
                clip.end = *keyframe;
    }
}

std::filesystem::path suggestedDestination(const std::vector<TrimClip>& clips) {
    const std::filesystem::path& first = clips.front().url;
    std::string extension = first.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string name = first.stem().string() +
                             (clips.size() == 1 ? " Trimmed." : " Joined.") +
                             (extension == ".mov" ? "mov" : "mp4");
    return first.parent_path() / name;
}
