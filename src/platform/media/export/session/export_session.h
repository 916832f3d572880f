// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/composition/composition.h"
#include "platform/media/composition/video_composition.h"
#include "platform/media/export/export_job.h"
#include "platform/media/types/movie_file_type.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

enum class ExportPreset {
    Passthrough,    // copies the stored samples
    HighestQuality, // decodes, renders through the video composition and encodes anew
};

// The numbering follows the platform this interface is modelled on: 3 is completed.
enum class ExportStatus {
    Unknown = 0,
    Waiting = 1,
    Exporting = 2,
    Completed = 3,
    Failed = 4,
    Cancelled = 5
};

// Writes a composition into one new movie file. Configure it, then run it once on the
// thread that would wait for it anyway; progress and status may be read from any thread
// while it runs.
class ExportSession {
public:
    // None when the preset cannot export this composition: nothing to export, segments of
    // one track whose codecs differ under passthrough, or a codec without decoder when
    // re-encoding. Throws MediaError when a source cannot be opened.
    static std::unique_ptr<ExportSession> create(const Composition& composition,
                                                 ExportPreset preset);
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    ExportPreset preset() const { return m_preset; }
    // The containers that can hold what this session writes.
    const std::vector<MovieFileType>& supportedFileTypes() const { return m_supportedFileTypes; }

    void setOutputURL(const std::filesystem::path& url) { m_outputURL = url; }
    // Writes into this file, made by the caller, instead of creating one at the output
    // URL. The caller keeps it: it is neither closed nor removed here, and must outlive
    // the export.
    void setOutputFile(CreatedFile& file) { m_outputFile = &file; }
    void setOutputFileType(MovieFileType type) { m_fileType = type; }
    // The part of the composition to export; the whole of it when not set.
    void setTimeRange(const CMTimeRange& range) { m_timeRange = range; }
    // Used by the re-encoding preset; without one, frames keep the first clip's size.
    void setVideoComposition(const VideoComposition& composition) {
        m_videoComposition = composition;
    }

    // Runs the export on this thread and returns once it has completed, failed or been
    // stopped through `stop`; status and error then tell which, it throws nothing. The
    // output is created new (never over anything at its name) and, when the export does
    // not complete, removed again. A second call does nothing.
    void exportSynchronously(const std::stop_token& stop);

    ExportStatus status() const { return m_status.load(); }
    // Why the export failed (MediaError, the file system's error, or WrittenFileMismatch
    // when the finished file did not read back as written), once it has returned; null
    // otherwise.
    std::exception_ptr error() const { return m_error; }
    // From 0 to 1.
    float progress() const { return m_progress.fraction(); }

private:
    ExportSession(Composition composition, ExportPreset preset,
                  std::vector<MovieFileType> supportedFileTypes);

    Composition m_composition;
    ExportPreset m_preset;
    std::vector<MovieFileType> m_supportedFileTypes;
    std::filesystem::path m_outputURL;
    CreatedFile* m_outputFile = nullptr;
    MovieFileType m_fileType = MovieFileType::MPEG4;
    std::optional<CMTimeRange> m_timeRange;
    std::optional<VideoComposition> m_videoComposition;

    ExportProgress m_progress;
    std::atomic<ExportStatus> m_status{ExportStatus::Unknown};
    std::exception_ptr m_error;
};
