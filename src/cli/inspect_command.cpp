// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/clip_json.h"
#include "cli/commands.h"
#include "engine/trim_engine.h"
#include "model/time_label.h"
#include "platform/media/av/media_log.h"

#include <ostream>

namespace {

// Runs the inspect command: arguments are sorted into options and files, then each file is
// inspected and written as text or as one element of a JSON array. Results go to `out`, while
// failures and usage go to `err`. The text form shows the first audio format alone and leaves the
// last keyframe entry out of both the list and its count, so entries at 0, 2 and 4 seconds print
// two times and "(2)".
void printClip(const TrimClip& clip, std::ostream& out) {
    out << clip.url.string() << "\n";
    out << "  video " << fourCharCodeText(clip.codec) << ", " << clip.size.width << "x"
        << clip.size.height << ", " << clip.fps << " fps, transform [" << clip.transform.a << " "
        << clip.transform.b << " " << clip.transform.c << " " << clip.transform.d << " "
        << clip.transform.tx << " " << clip.transform.ty << "]\n";
    out << "  from " << timeLabel(clip.first.seconds()) << " to " << timeLabel(clip.last.seconds())
        << "\n";
    out << "  keyframes";
    for (size_t i = 0; i + 1 < clip.keyframes.size(); ++i)
        out << " " << timeLabel(clip.keyframes[i].seconds());
    out << " (" << clip.keyframes.size() - 1 << ")\n";
    if (clip.audioFormats.empty()) {
        out << "  no audio\n";
    } else {
        const FormatDescriptionContent& audio = clip.audioFormats.front().content();
        out << "  audio " << fourCharCodeText(audio.mediaSubtype) << ", " << audio.sampleRate
            << " Hz, " << audio.channelCount << (audio.channelCount == 1 ? " channel" : " channels")
            << "\n";
    }
}

} // namespace

// Returns 0 when every file was inspected, 1 when at least one failed, and 2 for wrong usage,
// which is settled before any file is opened or anything reaches `out`.
int runInspectCommand(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err) {
    bool json = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (!optionsEnded && argument == "--json")
            json = true;
        else if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            err << "plontrim-cli: unknown option \"" << argument << "\" for inspect\n"
                << "Usage: plontrim-cli inspect [--json] FILE...\n";
            return 2;
        } else
            files.push_back(argument);
    }
    if (files.empty()) {
        err << "Usage: plontrim-cli inspect [--json] FILE...\n";
        return 2;
    }
    // The failures are reported as their messages; the library's own log would only
    // repeat them in its words.
    silenceMediaLibraryLog();

    bool failed = false;
    if (json)
        out << "[";
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        // Written before every element but the first, so the array never ends in a comma.
        if (json && i)
            out << ",";
        // Caught per file, so one failure doesn't keep the later files from being inspected. In
        // JSON the failure takes the file's place, keeping one element per argument in order, and
        // its message still goes to `err`.
        try {
            TrimClip clip = TrimEngine::inspect(file);
            if (json)
                out << "\n" << clipJson(clip);
            else
                printClip(clip, out);
        } catch (const std::exception& error) {
            failed = true;
            if (json)
                out << "\n" << failureJson(file, error.what());
            err << failureLine(file, error.what()) << "\n";
        }
    }
    if (json)
        out << "\n]\n";
    return failed ? 1 : 0;
}
