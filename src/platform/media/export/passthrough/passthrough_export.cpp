// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/passthrough_export.h"

#include "platform/base/cancellation.h"
#include "platform/media/av/display_matrix.h"
#include "platform/media/av/stream_time.h"
#include "platform/media/export/export_source.h"
#include "platform/media/export/export_source_pool.h"
#include "platform/media/export/movie_writer.h"
#include "platform/media/export/passthrough/copy_progress.h"
#include "platform/media/export/passthrough/passthrough_track.h"
#include "platform/media/export/passthrough/range_markers.h"
#include "platform/media/export/passthrough/silent_audio.h"
#include "platform/media/export/splice/copied_range_end.h"
#include "platform/media/export/splice/reencoded_run.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

namespace {

// The matrix the output video track carries: the first source's own bytes when they say
// what the composition asks for, so nothing is lost to rounding.
std::optional<DisplayMatrix> outputMatrix(const CompositionTrack& track, const AVStream* source) {
    const CGAffineTransform& wanted = track.preferredTransform();
    if (std::optional<DisplayMatrix> own = streamDisplayMatrix(source))
        if (transformFromDisplayMatrix(*own) == wanted)
            return own;
    if (wanted.isIdentity())
        return std::nullopt;
    return displayMatrixFromTransform(wanted);
}

// A segment to rebuild whose pictures cannot be re-encoded to match the source: the
// check before the export said they could, so the file changed or the check was wrong.
MediaError unmatchedPicturesError(const CompositionSegment& segment) {
    return MediaError(segment.url.filename().string() +
                          ": the pictures at an exact cut could not be re-encoded to match",
                      AVERROR(EINVAL));
}

// A segment rebuilt at an exact cut: all its pictures re-encoded as the run that stands in
// for them, in the source's time base.
CopiedRangeEnd planReencodedSegment(const CompositionSegment& segment,
                                    const SpliceEncoderFor& encoderFor, CopyProgress& progress,
                                    const std::stop_token& stop) {
    ExportSource source(segment.url, segment.sourceTrackID, MediaType::Video);
    const AVRational timeBase = source.stream()->time_base;
    const int64_t startTs = streamTimestamp(segment.sourceRange.start, timeBase);
    const int64_t endTs = streamTimestamp(segment.sourceRange.end(), timeBase);
    progress.startReencoded(segment.sourceRange.duration.seconds());
    std::optional<ReencodedRun> run;
    if (startTs != AV_NOPTS_VALUE && endTs != AV_NOPTS_VALUE)
        run = reencodeShownRange(source, startTs, endTs, encoderFor, stop, [&](int64_t pts) {
            progress.reencodedUpTo(static_cast<double>(pts - startTs) * av_q2d(timeBase));
        });
    if (!run)
        throw unmatchedPicturesError(segment);
    CopiedRangeEnd end;
    end.standIns = std::move(run->packets);
    end.followingIdrPicId = run->followingIdrPicId;
    return end;
}

// How each segment of a video track ends, worked out before the header is written: when a
// range's last pictures are re-encoded, the sample description carries their parameter sets
// too. Other codecs' ranges end before the pictures that depend on what follows them.
std::vector<CopiedRangeEnd> planRangeEnds(const CompositionTrack& track, const AVStream& source,
                                          AVStream* output, CopyProgress& progress,
                                          const std::stop_token& stop) {
    std::vector<CopiedRangeEnd> ends;
    if (source.codecpar->codec_id != AV_CODEC_ID_H264) {
        for (const CompositionSegment& segment : track.segments()) {
            if (segment.samples == SegmentSamples::Reencoded)
                throw unmatchedPicturesError(segment);
            ends.push_back(planCopiedRangeEnd(segment, {}, stop));
        }
        return ends;
    }
    // One encoder for the track: its parameter sets are those of every re-encoded run.
    std::optional<H264SpliceEncoder> encoder;
    bool tried = false;
    const SpliceEncoderFor encoderFor = [&](const AVCodecParameters& parameters,
                                            AVRational timeBase, AVRational frameRate,
                                            const AVFrame& picture) -> const H264SpliceEncoder* {
        if (!tried) {
            tried = true;
            // The description written is the first source's: the runs' sets join it.
            if (parameters.extradata_size == source.codecpar->extradata_size &&
                std::equal(parameters.extradata, parameters.extradata + parameters.extradata_size,
                           source.codecpar->extradata))
                encoder = H264SpliceEncoder::open(parameters, timeBase, frameRate, picture);
        }
        return encoder ? &*encoder : nullptr;
    };
    bool reencoded = false;
    for (const CompositionSegment& segment : track.segments()) {
        throwIfCancelled(stop);
        ends.push_back(segment.samples == SegmentSamples::Reencoded
                           ? planReencodedSegment(segment, encoderFor, progress, stop)
                           : planCopiedRangeEnd(segment, encoderFor, stop));
        reencoded = reencoded || !ends.back().standIns.empty();
    }
    if (reencoded) {
        const std::vector<uint8_t>& description = encoder->sampleDescription();
        AVCodecParameters* parameters = output->codecpar;
        av_freep(&parameters->extradata);
        parameters->extradata_size = 0;
        parameters->extradata =
            static_cast<uint8_t*>(av_mallocz(description.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (parameters->extradata == nullptr)
            throw MediaError(outputFileContext, AVERROR(ENOMEM));
        std::memcpy(parameters->extradata, description.data(), description.size());
        parameters->extradata_size = static_cast<int>(description.size());
    }
    return ends;
}

// Adds the output stream of the track, described as its first source is.
AVStream* addOutputStream(MovieWriter& writer, const CompositionTrack& track,
                          const AVStream& source, std::vector<CopiedRangeEnd>& ends,
                          CopyProgress& progress, const std::stop_token& stop) {
    AVStream* output = writer.addStream(&source);
    if (track.mediaType() == MediaType::Video) {
        if (std::optional<DisplayMatrix> matrix = outputMatrix(track, &source))
            writer.setDisplayMatrix(output, *matrix);
        ends = planRangeEnds(track, source, output, progress, stop);
    }
    return output;
}

// The segments of a video track that continue one another in one source (an exact clip's
// ends and middle) taken together: a chapter across their seams stays one.
std::vector<CompositionSegment> sourceRuns(const CompositionTrack& video) {
    std::vector<CompositionSegment> runs;
    for (const CompositionSegment& segment : video.segments()) {
        if (!runs.empty()) {
            CompositionSegment& last = runs.back();
            if (last.url == segment.url && last.sourceTrackID == segment.sourceTrackID &&
                last.sourceRange.end() == segment.sourceRange.start &&
                last.compositionEnd() == segment.compositionStart) {
                last.sourceRange.duration =
                    last.sourceRange.duration + segment.sourceRange.duration;
                continue;
            }
        }
        runs.push_back(segment);
    }
    return runs;
}

// What the copy's video brings besides its samples: the timecode of its first picture, and
// the chapters of every range, each moved with it, in order, the first from the start.
void keepMarkers(MovieWriter& writer, AVStream* output, const CompositionTrack& video,
                 const ExportSource& first) {
    const std::vector<CompositionSegment> runs = sourceRuns(video);
    if (std::optional<RangeTimecode> timecode = timecodeAtRangeStart(
            *first.context(), runs.front().sourceTrackID, runs.front().sourceRange.start))
        writer.setTimecode(output, timecode->timecode, timecode->rate);
    std::vector<MovieChapter> chapters;
    for (const CompositionSegment& run : runs) {
        std::optional<ExportSource> other;
        if (run.url != first.url())
            other.emplace(run.url, run.sourceTrackID, MediaType::Video);
        const AVFormatContext& source = other ? *other->context() : *first.context();
        for (MovieChapter& chapter : chaptersWithin(source, run.sourceRange, run.compositionStart))
            chapters.push_back(std::move(chapter));
    }
    // A chapter track's first sample is read as starting the movie, wherever it lies: say so.
    if (!chapters.empty())
        chapters.front().start = 0;
    writer.setChapters(chapters);
}

// Whether the track can be written: one of silence only where it decodes under its
// source's description (else the file goes without it, as it would without sound).
bool writable(const CompositionTrack& track) {
    if (track.segments().empty())
        return false;
    if (!isSilence(track))
        return true;
    const CompositionSegment& first = track.segments().front();
    const ExportSource source(first.url, first.sourceTrackID, MediaType::Audio);
    return SilentAudio::open(*source.stream()->codecpar, source.stream()->time_base, 1) != nullptr;
}

// A track's copy, with the next packet it gives once it has one.
struct PendingTrack {
    PendingTrack(const CompositionTrack& track, size_t trackIndex, AVStream* output,
                 ExportSourcePool& sources, const std::vector<CopiedRangeEnd>& ends)
        : copy(track, trackIndex, output, sources, ends),
          video(track.mediaType() == MediaType::Video) {}

    // A packet waits unless the track has given all it has.
    void fill() {
        if (filled || done)
            return;
        filled = copy.next(packet.get());
        done = !filled;
    }

    PassthroughTrack copy;
    bool video;
    Packet packet = makePacket();
    bool filled = false;
    bool done = false;
};

// The track whose waiting packet decodes first; null when every track is done.
PendingTrack* earliest(std::deque<PendingTrack>& tracks) {
    PendingTrack* first = nullptr;
    for (PendingTrack& track : tracks) {
        const AVPacket* packet = track.packet.get();
        if (track.filled &&
            (first == nullptr || av_compare_ts(packet->dts, packet->time_base, first->packet->dts,
                                               first->packet->time_base) < 0))
            first = &track;
    }
    return first;
}

// Writes the tracks' packets in decode-time order, so the muxer never holds more than a
// few; the video's decode times measure the progress.
void writeInDecodeOrder(std::deque<PendingTrack>& tracks, MovieWriter& writer,
                        CopyProgress& progress, const std::stop_token& stop) {
    for (;;) {
        throwIfCancelled(stop);
        for (PendingTrack& track : tracks)
            track.fill();
        PendingTrack* next = earliest(tracks);
        if (next == nullptr)
            return;
        AVPacket* packet = next->packet.get();
        if (next->video)
            progress.written(static_cast<double>(packet->dts) * av_q2d(packet->time_base));
        next->filled = false;
        writer.writeInOrder(packet);
    }
}

} // namespace

void exportPassthrough(const ExportRequest& request, ExportProgress& progress,
                       const std::stop_token& stop) {
    MovieWriter writer(request.output, request.fileType);
    std::vector<const CompositionTrack*> written;
    for (const CompositionTrack* track : request.composition.tracks())
        if (writable(*track))
            written.push_back(track);
    ExportSourcePool sources(written);
    CopyProgress copyProgress(request.composition, progress);
    std::vector<AVStream*> outputs;
    std::vector<std::vector<CopiedRangeEnd>> ends(written.size());
    for (size_t k = 0; k < written.size(); ++k) {
        const CompositionTrack& track = *written[k];
        const std::shared_ptr<ExportSource> first = sources.acquire(k, 0);
        // A join's movie is described as its first clip.
        if (k == 0)
            writer.keepMovieMetadata(first->context()->metadata);
        const AVStream* source = first->stream(track.segments().front().sourceTrackID);
        outputs.push_back(addOutputStream(writer, track, *source, ends[k], copyProgress, stop));
        if (track.mediaType() == MediaType::Video)
            keepMarkers(writer, outputs.back(), track, *first);
    }
    writer.open();

    std::deque<PendingTrack> tracks;
    for (size_t k = 0; k < written.size(); ++k)
        tracks.emplace_back(*written[k], k, outputs[k], sources, ends[k]);
    writeInDecodeOrder(tracks, writer, copyProgress, stop);
    writer.finish();
    progress.advance(1.0f);
}
