// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The media libraries print warnings about damaged input on stderr; a program whose
// output is its own keeps them quiet.
void silenceMediaLibraryLog();
