// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/command_line.h"

#include "cli/commands.h"

#include <ostream>

namespace {

// Chooses what to do from the first argument alone and passes the others, unparsed, to the chosen
// command, whose result becomes the exit status. Help that was asked for goes to out with status
// 0. A missing or unknown command puts the same text on err with status 2, so output piped from
// out never holds it by mistake.
constexpr const char* usage =
    "Usage: plontrim-cli COMMAND [OPTIONS]\n"
    "\n"
    "Trim a video or join up to three clips, without windows.\n"
    "\n"
    "Commands:\n"
    "  inspect [--json] FILE...   print each file's keyframes and properties\n"
    "  check FILE...              say how the clips differ; exit 0 when they can be joined\n"
    "  export [--out PATH] [--reencode] --in FILE [--start S] [--end E] ...\n"
    "                             trim and join the clips into one new file; S and E\n"
    "                             are seconds (90.5), m:ss.xx (1:30.50) or h:mm:ss.xx\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

} // namespace

int runCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    if (arguments.empty()) {
        err << usage;
        return 2;
    }
    const std::string& command = arguments.front();
    // Recognized only in first place: in "check --help" the option reaches runCheckCommand, which
    // refuses it as unknown.
    if (command == "--help" || command == "-h" || command == "help") {
        out << usage;
        return 0;
    }
    if (command == "--version") {
        out << "plontrim-cli " << PLONTRIM_VERSION << "\n";
        return 0;
    }
    // The list is not empty here, so begin() + 1 is valid; a command given alone gets an empty
    // list.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "inspect")
        return runInspectCommand(rest, out, err);
    if (command == "check")
        return runCheckCommand(rest, out, err);
    if (command == "export")
        return runExportCommand(rest, out, err);
    err << "plontrim-cli: unknown command \"" << command << "\"\n" << usage;
    return 2;
}
