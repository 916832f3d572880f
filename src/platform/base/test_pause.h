// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A moment of an export where the tests kill the process, to show that nothing is left
// behind whatever the moment. When the environment variable PLONTRIM_TEST_PAUSE_AT names
// `point`, the process stops itself (SIGSTOP) the first time it gets there, and the test
// kills it or lets it go on. Only the tests set the variable; without it this does
// nothing. The points: "staged", "writing", "copying", "copied", "installing", "installed".
void pauseHereIfTestAsks(const char* point);
