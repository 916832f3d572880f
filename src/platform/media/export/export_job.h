// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/composition/composition.h"
#include "platform/media/composition/video_composition.h"
#include "platform/media/export/created_file.h"
#include "platform/media/types/movie_file_type.h"

#include <atomic>
#include <optional>

// How far a running export has come: written by the export, read from any thread.
class ExportProgress {
public:
    float fraction() const { return m_fraction.load(); }
    // Progress only moves forward and stays within 0 to 1.
    void advance(float fraction);

private:
    std::atomic<float> m_fraction{0};
};

// One export to run: the timeline (already cut to the exported range), how to render it
// when re-encoding, and the new file to write into.
struct ExportRequest {
    Composition composition;
    std::optional<VideoComposition> videoComposition;
    const CreatedFile& output;
    MovieFileType fileType = MovieFileType::MPEG4;
};
