// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/clip_json.h"
#include "cli/commands.h"
#include "engine/trim_engine.h"
#include "platform/media/av/media_log.h"

#include <ostream>

// Sorts the arguments into options and files, inspects the files in the order given, and prints to
// out the lines that TrimEngine::incompatibilities returns for the whole list. A file that fails
// does not end the loop, so one run reports each failing file on err. The status is 2 for wrong
// usage, 1 when a file failed or a line was printed, and 0 otherwise.
int runCheckCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // The first "--" is dropped and makes later arguments files even if they start with a
        // dash. A lone "-" counts as a file too.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            err << "plontrim-cli: unknown option \"" << argument << "\" for check\n"
                << "Usage: plontrim-cli check FILE...\n";
            return 2;
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        err << "Usage: plontrim-cli check FILE...\n";
        return 2;
    }
    silenceMediaLibraryLog();

    std::vector<TrimClip> clips;
    bool failed = false;
    for (const std::string& file : files) {
        try {
            clips.push_back(TrimEngine::inspect(file));
        } catch (const std::exception& error) {
            failed = true;
            err << failureLine(file, error.what()) << "\n";
        }
    }
    // Without every clip the comparison would be about a different list of clips.
    if (failed)
        return 1;
    std::vector<std::string> lines = TrimEngine::incompatibilities(clips);
    for (const std::string& line : lines)
        out << line << "\n";
    return lines.empty() ? 0 : 1;
}
