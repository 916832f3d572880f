// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The two containers an export can write.
enum class MovieFileType { QuickTimeMovie, MPEG4 };
