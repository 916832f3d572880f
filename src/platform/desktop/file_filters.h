// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Name filters for the open and save panels, built from file name extensions rather than
// MIME types: the MIME database gives one filter per type (a panel shows only the
// selected one), lists extensions the program refuses (".qt", ".f4v") and may give two
// extensions one type.

// "*.[mM][pP]4": matches the extension in any letter case. Qt's own dialog compares
// names without case, GTK's and the portal's with it; a bracket class reads the same to
// all of them.
QString anyCaseGlob(const std::string& extension);

// "Videos (*.[mM][pP]4 *.[mM][oO][vV])": one filter showing every extension at once, each
// listed once, in the given order.
QString nameFilter(const QString& label, const std::vector<std::string>& extensions);

// One filter per extension, labelled with the MIME database's name for it, for the save
// panel, which offers one container at a time: "QuickTime video (*.mov *.[mM][oO][vV])".
// The plain glob comes first because Qt's dialog puts the first glob's suffix on the typed
// name when the user switches filters; the bracket glob shows existing files in any case.
QStringList nameFiltersPerExtension(const std::vector<std::string>& extensions);

// The index among `extensions` of the proposed name's extension (any case). A name with
// none of them is written as an MPEG-4 movie, so then the index of "mp4" (or 0 without it).
int filterIndexFor(const QString& proposedName, const std::vector<std::string>& extensions);
