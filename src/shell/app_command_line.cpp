// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/app_command_line.h"

#include "tool/tool_descriptor.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace {

// Qt's own command-line options: those that take a value (given after a space or an "=")
// and those that stand alone.
constexpr std::array qtValueOptions = {
    "-platform",        "-platformpluginpath",
    "-platformtheme",   "-plugin",
    "-display",         "-geometry",
    "-qwindowgeometry", "-qwindowtitle",
    "-qwindowicon",     "-style",
    "-stylesheet",      "-session",
    "-qmljsdebugger",
};
constexpr std::array qtFlags = {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"};

// Compares the whole argument, case included, so "-platform=xcb" matches "-platform" only once the
// caller has cut it at the "=".
bool isOneOf(const QString& argument, const auto& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return argument == QLatin1String(name); });
}

// Looks the text up under the context "AppCommandLine". Without an installed translator the source
// text comes back, so this also works before the application object exists.
QString tr(const char* text) {
    return QCoreApplication::translate("AppCommandLine", text);
}

} // namespace

// Reads the arguments in one pass. A refusal returns at once and replaces an action chosen
// earlier, so "--help --bogus" is refused; the files and Qt options gathered up to then stay in
// the result.
AppCommandLine parseAppCommandLine(const QStringList& arguments) {
    AppCommandLine line;
    bool options = true;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" is a name like any other.
        if (!options || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            line.files << argument;
            continue;
        }
        // Only the first "--" is dropped: after it options is false, so a second one is taken as a
        // file name by the branch above.
        if (argument == QLatin1String("--")) {
            options = false;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // The first of --help and --version wins, as each ends the program.
            if (line.action == AppCommandLine::Action::Run)
                line.action = AppCommandLine::Action::Help;
        } else if (argument == QLatin1String("--version")) {
            if (line.action == AppCommandLine::Action::Run)
                line.action = AppCommandLine::Action::Version;
        } else if (argument == QLatin1String(startedByBusOption)) {
            line.startedByBus = true;
        } else if (isOneOf(argument, qtFlags) ||
                   isOneOf(argument.section(QLatin1Char('='), 0, 0), qtValueOptions)) {
            line.qtOptions << argument;
            // A value joined by "=" travels in the same entry, so only an option without one needs
            // the next argument: "-style=fusion" adds one entry to qtOptions, "-style fusion" adds
            // two.
            if (!argument.contains(QLatin1Char('='))) {
                if (isOneOf(argument, qtValueOptions)) {
                    if (i + 1 == arguments.size()) {
                        line.action = AppCommandLine::Action::Refuse;
                        line.problem = tr("option '%1' needs a value").arg(argument);
                        return line;
                    }
                    // Stepping i here consumes the value unseen by the checks above, so even a
                    // value starting with "-" is neither an option nor a file.
                    line.qtOptions << arguments[++i];
                }
            }
        } else {
            line.action = AppCommandLine::Action::Refuse;
            line.problem = tr("unknown option '%1'").arg(argument);
            return line;
        }
    }
    return line;
}

QString appHelpText(const QString& program) {
    return tr("Usage: %1 [OPTION]... [--] [FILE]...\n"
              "%2\n"
              "\n"
              "Opens up to three MP4, MOV or M4V files; when %3 is already running,\n"
              "they open there.\n"
              "\n"
              "  -h, --help       show this help and exit\n"
              "      --version    show the version and exit\n"
              "      --           end of options: every later argument is a file\n"
              "\n"
              "Qt's own options (such as -platform NAME or -style NAME) are passed to Qt.\n"
              "The command line tool plontrim-cli inspects, checks and exports without "
              "windows.\n")
        .arg(program,
             QCoreApplication::translate("ToolDescriptor",
                                         ToolDescriptor::entryDetail.toUtf8().constData()),
             ToolDescriptor::name);
}

QString appVersionText(const QString& version) {
    return ToolDescriptor::name + QLatin1Char(' ') + version + QLatin1Char('\n');
}

QString appRefusalText(const QString& program, const QString& problem) {
    // Both values go in with a single arg() call, so a "%1" or "%2" inside the refused argument is
    // printed as typed and not replaced in turn.
    return tr("%1: %2\nTry '%1 --help' for more information.\n").arg(program, problem);
}
