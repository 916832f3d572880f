// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// FFmpeg and zimg, which the app loads on the first call rather than at start (its
// start-up never calls them); the command line tool, the tests and the benchmarks link
// them.

// True in a program that loads them on first use.
bool mediaLibrariesLoadedLazily();

// Loads them now, where they are loaded on first use (elsewhere they are loaded already).
// Throws MediaError naming the library or the function that is missing.
void loadMediaLibraries();

// What every program sets in the libraries before its first use of them: called before
// main where they are linked, and once loaded where they are loaded on first use.
void configureMediaLibraries();
