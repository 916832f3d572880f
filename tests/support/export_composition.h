// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/composition/composition.h"

#include <filesystem>
#include <vector>

// A piece of a source to export: [start, end) seconds of its video, on a keyframe.
struct ExportPiece {
    std::filesystem::path file;
    double start = 0;
    double end = 0;
};

// The pieces laid end to end as the export lays clips: the video ranges back to back, and
// the part of each source's first audio track that overlaps its range at the matching
// place. Times are exact in each track's own time base.
Composition compositionOfPieces(const std::vector<ExportPiece>& pieces);

// Files named plon-* in the directory: staged exports left behind.
int stagedFilesIn(const std::filesystem::path& directory);
