#pragma once

#include "platform/media/composition.h"
#include "platform/media/export_job.h"
#include "platform/media/movie_writer.h"
#include "platform/media/video_composition.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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

// Writes a composition into one movie file on a thread of its own. Configure it, start it
// once, then read status, error and progress; progress may be read from any thread while
// it runs, and cancelExport may be called from any thread. Destroying a running session
// cancels it and waits for its thread.
class ExportSession {
public:
    // None when the preset cannot export this composition: nothing to export, segments of
    // one track whose codecs differ under passthrough, or a codec without decoder when
    // re-encoding. Throws MediaError when a source cannot be opened.
    static std::unique_ptr<ExportSession> create(const Composition& composition,
                                                 ExportPreset preset);
    ~ExportSession();
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    ExportPreset preset() const { return m_preset; }
    // The containers that can hold what this session writes.
    const std::vector<MovieFileType>& supportedFileTypes() const { return m_supportedFileTypes; }

    void setOutputURL(const std::filesystem::path& url) { m_outputURL = url; }
    void setOutputFileType(MovieFileType type) { m_fileType = type; }
    // The part of the composition to export; the whole of it when not set.
    void setTimeRange(const CMTimeRange& range) { m_timeRange = range; }
    // Used by the re-encoding preset; without one, frames keep the first clip's size.
    void setVideoComposition(const VideoComposition& composition) {
        m_videoComposition = composition;
    }

    // Starts the export; `completion` runs once, on the session's thread, when it has
    // completed, failed or been cancelled. A second call does nothing.
    void exportAsynchronously(std::function<void()> completion);
    // Stops a running export; its output file is removed. Safe to call at any time.
    void cancelExport();

    ExportStatus status() const;
    // Why the export failed (MediaError or the file system's error); null otherwise.
    std::exception_ptr error() const;
    // From 0 to 1.
    float progress() const { return m_control.progress(); }

private:
    ExportSession(Composition composition, ExportPreset preset,
                  std::vector<MovieFileType> supportedFileTypes);
    void run();
    void finish(ExportStatus status, std::exception_ptr error);

    Composition m_composition;
    ExportPreset m_preset;
    std::vector<MovieFileType> m_supportedFileTypes;
    std::filesystem::path m_outputURL;
    MovieFileType m_fileType = MovieFileType::MPEG4;
    std::optional<CMTimeRange> m_timeRange;
    std::optional<VideoComposition> m_videoComposition;

    ExportControl m_control;
    mutable std::mutex m_mutex;
    ExportStatus m_status = ExportStatus::Unknown;
    std::exception_ptr m_error;
    std::function<void()> m_completion;
    std::thread m_thread;
};
