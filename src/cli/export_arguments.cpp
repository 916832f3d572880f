// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/export_arguments.h"

#include "model/export_name.h"
#include "model/time_label.h"
#include "model/trim_snapping.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace fs = std::filesystem;

namespace {

// Turns the words of an export command into trim points and a destination. parseExportArguments
// collects the options clip by clip and reads times through parseTimeArgument. Once a clip has
// been inspected, checkTrimArguments has to come before snapTrim or exactTrim, which expect times
// already known to lie within the clip. A number must start with a digit or a point and use up its
// whole text, so "+5", "inf" and "5s" are refused.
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

// Folds the fields from the left, multiplying by 60 at each colon: "1:01:02.5" gives 1, then 61,
// then 61 * 60 + 2.5 = 3662.5. An empty field, as in "1:" or ":30", fails in parseNumber and
// refuses the whole text.
std::optional<double> parseUnsignedTime(const std::string& text) {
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
            // Hours and minutes count whole; only the last field may have a fraction, and
            // after a colon the seconds stay below 60.
            if (fields > 1 && *value >= 60)
                return std::nullopt;
            return total * 60 + *value;
        }
        // A colon after the third field would start a fourth. Minutes must stay below 60 only when
        // hours precede them; the first field has no such limit, so "90:00" is 5400 seconds.
        if (fields > 2 || *value != std::floor(*value) || (fields == 2 && *value >= 60))
            return std::nullopt;
        total = total * 60 + *value;
        from = colon + 1;
    }
}

} // namespace

std::optional<double> parseTimeArgument(const std::string& text) {
    // A negative time is read so that it can be refused with the clip it misses.
    if (!text.empty() && text.front() == '-') {
        // Only one minus can be taken off: in "--5" the rest still starts with a dash, which
        // parseNumber refuses.
        const std::optional<double> magnitude = parseUnsignedTime(text.substr(1));
        return magnitude ? std::optional<double>(-*magnitude) : std::nullopt;
    }
    return parseUnsignedTime(text);
}

ExportArguments parseExportArguments(const std::vector<std::string>& arguments) {
    ExportArguments parsed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves i on to the value, so the loop does not see it as an option. Whatever comes next
        // is taken, even with a leading dash: that lets "--start -5" through to the range check,
        // and also makes "--out --reencode" name a file "--reencode".
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw UsageError(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--reencode") {
            parsed.reencode = true;
        } else if (argument == "--exact") {
            parsed.exact = true;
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
                throw UsageError(argument + " \"" + text + "\" is not a time: write " +
                                 timeFormats);
            // The latest --in owns the option, so the order of the arguments decides which clip a
            // time belongs to.
            ExportClipArgument& clip = parsed.clips.back();
            std::optional<TimeArgument>& slot = argument == "--start" ? clip.start : clip.end;
            if (slot)
                throw UsageError(argument + " is given twice for " + clip.file.string());
            slot = TimeArgument{text, *seconds};
        } else {
            throw UsageError("unknown option \"" + argument + "\"");
        }
    }
    // Callers rely on this: exportDestination reads the first clip without testing that there is
    // one.
    if (parsed.clips.empty())
        throw UsageError("no clip: give at least one --in FILE");
    return parsed;
}

// Tests the range of each given time first and the order of the two after that, so a time outside
// the clip gets the more exact message. The last time itself passes the range test: on a clip
// whose end is at 10 seconds, "--start 10" alone is refused only by the order test, as leaving
// nothing before the end.
void checkTrimArguments(const TrimClip& clip, size_t number, const ExportClipArgument& argument) {
    const double last = clip.last.seconds();
    const std::string ofClip = "clip " + std::to_string(number) + " (" + timeLabel(last) + ")";
    auto asked = [](const char* option, const TimeArgument& time) {
        return std::string(option) + " " + time.text;
    };
    // The pairs hold pointers to the optionals, so *time is the optional and **time the argument
    // inside it.
    for (const auto& [option, time] :
         {std::pair{"--start", &argument.start}, std::pair{"--end", &argument.end}}) {
        if (!*time)
            continue;
        // Anything past the last time is refused here, so no later step has to turn a
        // huge number of seconds into a media time.
        if ((*time)->seconds < 0)
            throw UsageError(asked(option, **time) + " is before the beginning of " + ofClip);
        if ((*time)->seconds > last)
            throw UsageError(asked(option, **time) + " is past the end of " + ofClip);
    }
    // Reads the clip's own points as they stand, so the clip must not have been trimmed yet.
    const double start = argument.start ? argument.start->seconds : clip.start.seconds();
    const double end = argument.end ? argument.end->seconds : clip.end.seconds();
    if (start < end)
        return;
    if (argument.start && argument.end)
        throw UsageError(asked("--start", *argument.start) + " is not before " +
                         asked("--end", *argument.end) + " in " + ofClip);
    if (argument.start)
        throw UsageError(asked("--start", *argument.start) + " leaves nothing before the end of " +
                         ofClip);
    throw UsageError(asked("--end", *argument.end) + " is not after the start of " + ofClip +
                     ", at " + timeLabel(start));
}

void snapTrim(TrimClip& clip, std::optional<double> start, std::optional<double> end) {
    if (start)
        if (std::optional<CMTime> keyframe = TrimSnapping::start(clip, *start))
            clip.start = *keyframe;
    if (end)
        if (std::optional<CMTime> keyframe = TrimSnapping::end(clip, *end))
            clip.end = *keyframe;
}

void exactTrim(TrimClip& clip, std::optional<double> start, std::optional<double> end) {
    // Set before the lookups, which are handed the clip, and kept even when neither time is given.
    // A caller that gives up on exact cuts has to clear it again.
    clip.exact = true;
    if (start)
        if (std::optional<CMTime> frame = TrimSnapping::exactStart(clip, *start))
            clip.start = *frame;
    if (end)
        if (std::optional<CMTime> frame = TrimSnapping::exactEnd(clip, *end))
            clip.end = *frame;
}

// Shows the points the clip holds now, so it tells the real range only after snapTrim or exactTrim
// has run.
std::string trimRangeLine(const TrimClip& clip, size_t number) {
    return "clip " + std::to_string(number) + ": " + timeLabel(clip.start.seconds()) + " – " +
           timeLabel(clip.end.seconds());
}

fs::path exportDestination(const ExportArguments& arguments) {
    const std::string name =
        suggestedExportFileName(arguments.clips.front().file, arguments.clips.size());
    // For a bare file name parent_path() is empty, and the result is a relative name in the
    // current directory.
    if (!arguments.out)
        return arguments.clips.front().file.parent_path() / name;
    const fs::path& out = *arguments.out;
    // As cp and mv do: a folder is where the file goes, not a name to number.
    std::error_code ignored;
    // A path ending in a separator has no file name and counts as a folder even if it does not
    // exist. The error_code form keeps is_directory from throwing; a path it cannot examine counts
    // as a file name.
    if (!out.has_filename() || fs::is_directory(out, ignored))
        return out / name;
    return out;
}
