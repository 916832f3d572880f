/*
 * Finds the containers that can hold a composition's export and runs that export once, on a thread
 * of its own. create() works out the codec each track would be written in and keeps the file types
 * that take them all. exportAsynchronously() starts run(), which checks the settings, hands the
 * request to the copying or the re-encoding exporter and ends in finish(). Status, error and
 * completion are shared between the threads under m_mutex, while a cancel request goes through
 * m_control without it.
 */
#include "platform/media/export_session.h"

#include "platform/media/export_source.h"
#include "platform/media/passthrough_export.h"
#include "platform/media/reencode_export.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The codec of every segment of a track, each source opened once.
std::vector<AVCodecID> segmentCodecs(const CompositionTrack& track) {
    std::vector<AVCodecID> codecs;
    for (const CompositionSegment& segment : track.segments()) {
        const ExportSource source(segment.url, segment.sourceTrackID, track.mediaType());
        codecs.push_back(source.stream()->codecpar->codec_id);
    }
    return codecs;
}

} // namespace

std::unique_ptr<ExportSession> ExportSession::create(const Composition& composition,
                                                     ExportPreset preset) {
    const CompositionTrack* video = composition.videoTrack();
    if (video == nullptr || video->segments().empty())
        return nullptr;

    std::vector<AVCodecID> written;
    for (const CompositionTrack* track : composition.tracks()) {
        const std::vector<AVCodecID> codecs = segmentCodecs(*track);
        // A track without segments writes nothing, so it does not narrow the choice of file types.
        if (codecs.empty())
            continue;
        if (preset == ExportPreset::Passthrough) {
            // Copied samples of two codecs cannot share one stream.
            if (std::any_of(codecs.begin(), codecs.end(),
                            [&](AVCodecID codec) { return codec != codecs.front(); }))
                return nullptr;
            written.push_back(codecs.front());
        } else {
            // Re-encoding needs a decoder for every source codec; what is written no longer
            // depends on the source, only on the media type.
            for (AVCodecID codec : codecs)
                if (avcodec_find_decoder(codec) == nullptr)
                    return nullptr;
            written.push_back(track->mediaType() == MediaType::Video ? AV_CODEC_ID_H264
                                                                     : AV_CODEC_ID_AAC);
        }
    }

    std::vector<MovieFileType> types;
    for (MovieFileType type : {MovieFileType::QuickTimeMovie, MovieFileType::MPEG4})
        if (std::all_of(written.begin(), written.end(),
                        [&](AVCodecID codec) { return containerSupportsCodec(type, codec); }))
            types.push_back(type);
    return std::unique_ptr<ExportSession>(new ExportSession(composition, preset, std::move(types)));
}

ExportSession::ExportSession(Composition composition, ExportPreset preset,
                             std::vector<MovieFileType> supportedFileTypes)
    : m_composition(std::move(composition)), m_preset(preset),
      m_supportedFileTypes(std::move(supportedFileTypes)) {}

ExportSession::~ExportSession() {
    // The thread works on this object's members, so it must end before they go; cancelling first
    // keeps the join from waiting for the whole export.
    cancelExport();
    if (m_thread.joinable())
        m_thread.join();
}

void ExportSession::exportAsynchronously(std::function<void()> completion) {
    std::lock_guard lock(m_mutex);
    // A session runs once: a later call returns here, and its completion is never called.
    if (m_status != ExportStatus::Unknown)
        return;
    m_completion = std::move(completion);
    m_status = ExportStatus::Waiting;
    // Started with the lock held, so run() cannot set Exporting before m_thread is assigned.
    m_thread = std::thread([this] { run(); });
}

void ExportSession::cancelExport() {
    m_control.cancel();
}

ExportStatus ExportSession::status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::exception_ptr ExportSession::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

void ExportSession::run() {
    {
        std::lock_guard lock(m_mutex);
        m_status = ExportStatus::Exporting;
    }
    bool wroteOutput = false;
    ExportStatus outcome = ExportStatus::Completed;
    std::exception_ptr failure;
    try {
        // A cancel that came before the thread got going ends the export before any file is
        // touched.
        m_control.throwIfCancelled();
        if (m_outputURL.empty())
            throw MediaError("No output file was set for the export", AVERROR(EINVAL));
        if (std::find(m_supportedFileTypes.begin(), m_supportedFileTypes.end(), m_fileType) ==
            m_supportedFileTypes.end())
            throw MediaError(std::string("The ") + muxerName(m_fileType) +
                                 " container cannot hold these tracks",
                             AVERROR(EINVAL));
        if (fs::exists(m_outputURL))
            throw MediaError(outputFileContext, AVERROR(EEXIST));
        // Without a time range the whole composition is exported.
        ExportRequest request{
            m_composition.restrictedTo(m_timeRange.value_or(m_composition.timeRange())),
            m_videoComposition, m_outputURL, m_fileType};
        // Set only after the checks above, so that the cleanup below cannot delete a file that was
        // already at the output path.
        wroteOutput = true;
        if (m_preset == ExportPreset::Passthrough)
            exportPassthrough(request, m_control);
        else
            exportReencoded(request, m_control);
    } catch (const ExportCancelled&) {
        outcome = ExportStatus::Cancelled;
    } catch (...) {
        outcome = ExportStatus::Failed;
        failure = std::current_exception();
    }
    // A failed or cancelled export leaves no partial file behind.
    if (outcome != ExportStatus::Completed && wroteOutput) {
        // A failure to remove the file is dropped, so that the export's own outcome is what gets
        // reported.
        std::error_code ignored;
        fs::remove(m_outputURL, ignored);
    }
    finish(outcome, failure);
}

void ExportSession::finish(ExportStatus status, std::exception_ptr error) {
    std::function<void()> completion;
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_error = std::move(error);
        // Taken out under the lock but called after it is released, so the completion can call
        // status() and error(), which lock m_mutex themselves, and finds the final values there.
        completion = std::move(m_completion);
        m_completion = nullptr;
    }
    if (completion)
        completion();
}
