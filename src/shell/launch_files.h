// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

// The files a launch names on its command line, as absolute paths: plain paths are taken
// relative to workingFolder, file: URLs give their local file, and any other URL (a web
// address a desktop might pass) is left out, as only local files can be opened.
std::vector<std::filesystem::path> launchFiles(const QStringList& arguments,
                                               const QString& workingFolder);

// The short version the screens show: the build's version, or "1.1" when none was given.
QString shortVersion(const char* buildVersion);
