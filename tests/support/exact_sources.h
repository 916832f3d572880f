// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <vector>

// The H.264 sources that exact cuts are tried on: one of each kind of GOP, 30 fps.
struct ExactSource {
    const char* file;   // the fixture's recipe name
    const char* keyint; // for a 3 s variant, pictures from one keyframe to the next
};

// Closed GOPs with two B-frames in CABAC; open GOPs with a B-pyramid; CAVLC in three slices
// with five B-frames; High 10 with open GOPs in two slices.
const std::vector<ExactSource>& exactSources();

// The source's file, or its twin: the same encoding of another picture, to join with it.
std::filesystem::path exactSourceFile(const ExactSource& source, bool twin);
