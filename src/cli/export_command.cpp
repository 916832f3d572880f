// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/clip_json.h"
#include "cli/commands.h"
#include "cli/export_arguments.h"
#include "cli/export_progress.h"
#include "cli/export_signals.h"
#include "engine/files/output_files.h"
#include "engine/trim_engine.h"
#include "model/trim_project.h"
#include "platform/base/cancellation.h"
#include "platform/media/av/media_log.h"

#include <iostream>
#include <ostream>
#include <unistd.h>

namespace {

// Carries an export from its arguments to the written file: parse, check the folder, inspect and
// trim each clip in turn, see whether the clips can be joined without re-encoding, then export.
// Only the path of the result goes to out; ranges, progress and failures go to err. One stop
// source links the signal handling with inspection and export, and a cancellation in either ends
// in the same handler.
const std::string usage =
    std::string("Usage: plontrim-cli export [--out PATH] [--reencode] [--exact] --in FILE "
                "[--start S] [--end E] ...\n"
                "S and E are ") +
    timeFormats +
    "; they snap to keyframes, or with --exact name frames: the range runs from the frame\n"
    "shown at S up to the frame shown at E, which it leaves out.\n";

// Follows the shell convention of 128 plus the signal number, which is 2 for SIGINT; it is
// returned for each CancellationError, whatever caused it.
constexpr int exitCancelled = 130;
constexpr int exitIncompatible = 3;

} // namespace

int runExportCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
    ExportArguments parsed;
    try {
        parsed = parseExportArguments(arguments);
        // Thrown inside the try so that too many clips are reported like any other usage error,
        // before a file is opened.
        if (parsed.clips.size() > static_cast<size_t>(TrimProject::clipLimit))
            throw UsageError("at most " + std::to_string(TrimProject::clipLimit) +
                             " clips can be joined");
    } catch (const UsageError& error) {
        err << "plontrim-cli: " << error.what() << "\n" << usage;
        return 2;
    }
    const std::filesystem::path destination = exportDestination(parsed);
    try {
        // Before any work: a folder that cannot take the file would otherwise only fail
        // once the whole export has been written.
        checkDestinationFolder(destination);
    } catch (const std::exception& error) {
        err << error.what() << "\n";
        return 1;
    }
    // Failures are reported as their messages; the library's own log would only repeat them.
    silenceMediaLibraryLog();

    std::stop_source stopSource;
    // Declared after stopSource and so destroyed before it. It lives until the function returns,
    // which covers printing the result as well.
    const StopOnSignals signals(stopSource);
    const std::stop_token stop = stopSource.get_token();
    // isatty speaks only for the process's own stderr, so err must first be that very stream; a
    // string stream passed by a caller counts as no terminal.
    ExportProgressPrinter printer(err, &err == &std::cerr && isatty(STDERR_FILENO) == 1);
    try {
        std::vector<TrimClip> clips;
        for (const ExportClipArgument& argument : parsed.clips) {
            try {
                clips.push_back(TrimEngine::inspect(argument.file, stop));
            } catch (const CancellationError&) {
                // Passed on to the outer handler, which returns 130; the next handler would report
                // it as a fault of this file with status 1.
                throw;
            } catch (const std::exception& error) {
                err << failureLine(argument.file, error.what()) << "\n";
                return 1;
            }
            TrimClip& clip = clips.back();
            // Has to run before the trimming below, since it compares against the clip's untouched
            // points. The clip is already in the list, so size() is its number counted from 1. A
            // refusal here ends with status 2, without the usage text.
            checkTrimArguments(clip, clips.size(), argument);
            const std::optional<double> start =
                argument.start ? std::optional(argument.start->seconds) : std::nullopt;
            const std::optional<double> end =
                argument.end ? std::optional(argument.end->seconds) : std::nullopt;
            if (parsed.exact) {
                exactTrim(clip, start, end);
                // A re-encode decodes every frame anyway: only a copy depends on the codec.
                if (!parsed.reencode && !TrimEngine::exactCutPossible(clip)) {
                    // The points fall back to keyframes, as if --exact had not been given.
                    err << TrimEngine::exactCutsRefused(clip) << "\n";
                    clip.exact = false;
                    // exactTrim may have moved both points to frames. Without this reset, a time
                    // that finds no keyframe in its window would leave its point on such a frame.
                    clip.start = clip.first;
                    clip.end = clip.last;
                    snapTrim(clip, start, end);
                }
            } else {
                snapTrim(clip, start, end);
            }
            // What the keyframes made of the request, before the work starts.
            err << trimRangeLine(clip, clips.size()) << "\n";
        }
        if (!parsed.reencode) {
            const std::vector<std::string> lines = TrimEngine::incompatibilities(clips);
            if (!lines.empty()) {
                for (const std::string& line : lines)
                    err << line << "\n";
                err << "Joining anyway re-encodes the video and takes longer.\n"
                    << "Run again with --reencode to join them into one common frame.\n";
                // A status of its own lets a script tell clips that need --reencode from a
                // failure, which returns 1.
                return exitIncompatible;
            }
        }
        // The path printed afterwards is the one returned here, not the destination that was asked
        // for.
        const std::filesystem::path written = TrimEngine::exportClips(
            clips, destination, parsed.reencode,
            [&printer](std::optional<double> fraction, const std::string& text) {
                printer.report(fraction, text);
            },
            stop);
        printer.finish();
        // Flushed while SIGPIPE is still ignored: a reader gone by now costs only the line.
        out << written.string() << "\n" << std::flush;
        return 0;
    } catch (const UsageError& error) {
        // Usage errors in this block come from checkTrimArguments, before any progress is
        // reported, so unlike the handlers below this one does not finish the printer.
        err << "plontrim-cli: " << error.what() << "\n";
        return 2;
    } catch (const CancellationError& error) {
        printer.finish();
        err << "plontrim-cli: " << error.what() << "\n";
        return exitCancelled;
    } catch (const std::exception& error) {
        printer.finish();
        err << error.what() << "\n";
        return 1;
    }
}
