// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// The app's own command line, read before the QApplication exists, so that --help and
// --version answer without a display and before any hand-off to a running instance.
// Options come first; "--" ends them, and every other argument names a file to open.
// Qt's own options (-platform NAME, -style NAME, -reverse, …) are kept for Qt.
struct AppCommandLine {
    enum class Action { Run, Help, Version, Refuse };

    Action action = Action::Run;
    // The arguments that name files, as given.
    QStringList files;
    // Qt's options in their order, each with its value, for the QApplication.
    QStringList qtOptions;
    // Started by the session bus to answer a request: no window until the request comes.
    bool startedByBus = false;
    // Why the command line was refused.
    QString problem;
};

// Reads the arguments that follow the program's name.
AppCommandLine parseAppCommandLine(const QStringList& arguments);

// The text of --help, for the program called program.
QString appHelpText(const QString& program);
// The text of --version.
QString appVersionText(const QString& version);
// What a refused command line prints: the problem and where help is.
QString appRefusalText(const QString& program, const QString& problem);

// The option the bus's service file passes to the program.
inline constexpr const char* startedByBusOption = "--started-by-bus";
