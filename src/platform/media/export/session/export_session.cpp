// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/session/export_session.h"

#include "platform/base/cancellation.h"
#include "platform/media/export/export_source.h"
#include "platform/media/export/movie_writer.h"
#include "platform/media/export/passthrough/passthrough_export.h"
#include "platform/media/export/reencode/reencode_export.h"

#include <algorithm>

namespace {

// The codec of every segment of a track: as inspected, or from the source itself.
std::vector<AVCodecID> segmentCodecs(const CompositionTrack& track) {
    // Holds one entry per segment in track order, repeats included, so that create() can compare
    // them. A track without segments gives an empty list, which create() skips.
    std::vector<AVCodecID> codecs;
    for (const CompositionSegment& segment : track.segments()) {
        if (segment.codecId != AV_CODEC_ID_NONE) {
            codecs.push_back(static_cast<AVCodecID>(segment.codecId));
            continue;
        }
        // Opening the file is the fallback for a segment with no recorded codec. The source is
        // closed again at the end of each pass, and a failure to open it leaves create() as an
        // exception, not as a null session.
        const ExportSource source(segment.url, segment.sourceTrackID, track.mediaType());
        codecs.push_back(source.stream()->codecpar->codec_id);
    }
    return codecs;
}

} // namespace

std::unique_ptr<ExportSession> ExportSession::create(const Composition& composition,
                                                     ExportPreset preset) {
    const CompositionTrack* video = composition.videoTrack();
    // A composition with sound alone gets no session under either preset.
    if (video == nullptr || video->segments().empty())
        return nullptr;

    // The codecs the output file will hold, one for each track that has segments; the choice of
    // containers below rests on them.
    std::vector<AVCodecID> written;
    for (const CompositionTrack* track : composition.tracks()) {
        const std::vector<AVCodecID> codecs = segmentCodecs(*track);
        if (codecs.empty())
            continue;
        if (preset == ExportPreset::Passthrough) {
            // Copied samples of two codecs cannot share one stream.
            if (std::any_of(codecs.begin(), codecs.end(),
                            [&](AVCodecID codec) { return codec != codecs.front(); }))
                return nullptr;
            // All segments share one codec here, so the first stands for the whole track.
            written.push_back(codecs.front());
        } else {
            // Mixed codecs are fine when re-encoding, as each segment is decoded first; one
            // missing decoder is enough to refuse the composition.
            for (AVCodecID codec : codecs)
                if (avcodec_find_decoder(codec) == nullptr)
                    return nullptr;
            written.push_back(track->mediaType() == MediaType::Video ? AV_CODEC_ID_H264
                                                                     : AV_CODEC_ID_AAC);
        }
    }

    // A container is offered only if it can hold every written codec. The list may end up empty:
    // the session is still created, but its export then fails at the file type check.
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

void ExportSession::exportSynchronously(const std::stop_token& stop) {
    ExportStatus unstarted = ExportStatus::Unknown;
    // Test and change are one atomic step, so of two threads calling at once only one goes on. No
    // path sets the status back to Unknown, which makes a session good for a single run, even
    // after a failure.
    if (!m_status.compare_exchange_strong(unstarted, ExportStatus::Exporting))
        return;
    // Declared outside the try block so that the cleanup after it can still reach the file. It
    // stays empty when the caller gave a file or when the export ended before creating one.
    std::optional<CreatedFile> output;
    ExportStatus outcome = ExportStatus::Completed;
    try {
        // This and the two checks below come before the output is created, so an export that is
        // already stopped or wrongly configured never touches the disk.
        throwIfCancelled(stop);
        if (m_outputURL.empty() && m_outputFile == nullptr)
            throw MediaError("No output file was set for the export", AVERROR(EINVAL));
        if (std::find(m_supportedFileTypes.begin(), m_supportedFileTypes.end(), m_fileType) ==
            m_supportedFileTypes.end())
            throw MediaError(std::string("The ") + muxerName(m_fileType) +
                                 " container cannot hold these tracks",
                             AVERROR(EINVAL));
        if (m_outputFile == nullptr)
            output.emplace(m_outputURL);
        // A file given by the caller wins over the output URL when both are set. Without a time
        // range, the composition is restricted to its own full range.
        const ExportRequest request{
            m_composition.restrictedTo(m_timeRange.value_or(m_composition.timeRange())),
            m_videoComposition, m_outputFile != nullptr ? *m_outputFile : *output, m_fileType};
        if (m_preset == ExportPreset::Passthrough)
            exportPassthrough(request, m_progress, stop);
        else
            exportReencoded(request, m_progress, stop);
        // Closed inside the try block, so that an error thrown while closing makes the export fail
        // instead of passing for completed.
        if (output)
            output->close();
    } catch (const CancellationError&) {
        // Cancelling is not an error: m_error stays null, and the status alone tells it apart.
        outcome = ExportStatus::Cancelled;
    } catch (...) {
        outcome = ExportStatus::Failed;
        // Keeps the exception whatever its type, so nothing escapes to the caller and error() can
        // hand it on unchanged.
        m_error = std::current_exception();
    }
    // A failed or cancelled export leaves no partial file behind, and touches nothing
    // that it did not create; a file the caller gave is the caller's to remove.
    if (outcome != ExportStatus::Completed && output)
        output->remove();
    // Set last, after m_error and the removal: a thread that reads a final status here can rely on
    // the error being in place and the partial file having been dealt with. Until then it reads
    // Exporting.
    m_status = outcome;
}
