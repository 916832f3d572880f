#pragma once

#include "platform/media/composition.h"
#include "platform/media/movie_writer.h"
#include "platform/media/video_composition.h"

#include <atomic>
#include <filesystem>
#include <optional>

// Thrown inside an export run when it has been asked to stop; the session turns it into
// its cancelled status.
struct ExportCancelled {};

// What a running export shares with its session: the stop request and the progress,
// both safe to touch from any thread.
class ExportControl {
public:
    void cancel() { m_cancelled.store(true); }
    bool cancelled() const { return m_cancelled.load(); }
    void throwIfCancelled() const {
        if (cancelled())
            throw ExportCancelled();
    }

    float progress() const { return m_progress.load(); }
    // Progress only moves forward and stays within 0 to 1.
    void advance(float fraction);

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<float> m_progress{0};
};

// One export to run: the timeline (already cut to the exported range), how to render it
// when re-encoding, and where to write.
struct ExportRequest {
    Composition composition;
    std::optional<VideoComposition> videoComposition;
    std::filesystem::path outputURL;
    MovieFileType fileType = MovieFileType::MPEG4;
};
