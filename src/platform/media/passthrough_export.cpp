#include "platform/media/passthrough_export.h"

#include "platform/media/cancellation.h"
#include "platform/media/export_source.h"
#include "platform/media/stream_time.h"

#include <limits>
#include <optional>

namespace {

// One composition track's packets in output timing, segment after segment.
class PassthroughTrack {
public:
    PassthroughTrack(const CompositionTrack& track, AVStream* output)
        : m_segments(track.segments()), m_mediaType(track.mediaType()), m_output(output) {}

    // The next packet to write, with timestamps in the output stream's time base; false
    // when every segment has been copied.
    bool next(AVPacket* packet) {
        for (;;) {
            if (!m_source && !openSegment())
                return false;
            if (!m_source->read(packet)) {
                finishSegmentAtEndOfFile();
                continue;
            }
            const Verdict verdict =
                m_mediaType == MediaType::Video ? placeVideo(packet) : placeAudio(packet);
            if (verdict == Verdict::Keep) {
                packet->stream_index = m_output->index;
                packet->pos = -1;
                return true;
            }
            if (verdict == Verdict::SegmentDone)
                closeSegment();
        }
    }

private:
    enum class Verdict { Keep, Skip, SegmentDone };

    bool openSegment() {
        if (m_index >= m_segments.size())
            return false;
        const CompositionSegment& segment = m_segments[m_index];
        m_source.emplace(segment.url, segment.sourceTrackID, m_mediaType);
        m_sourceTimeBase = m_source->stream()->time_base;
        m_startTs = streamTimestamp(segment.sourceRange.start, m_sourceTimeBase);
        m_endTs = streamTimestamp(segment.sourceRange.end(), m_sourceTimeBase);
        m_placedStart = streamTimestamp(segment.compositionStart, m_output->time_base);
        if (m_startTs == AV_NOPTS_VALUE || m_endTs == AV_NOPTS_VALUE ||
            m_placedStart == AV_NOPTS_VALUE)
            throw MediaError(segment.url.string() + ": the range to copy is not representable",
                             AVERROR(EINVAL));
        m_started = false;
        m_reached = std::numeric_limits<int64_t>::min();
        m_lastDuration = 0;
        m_source->seek(m_startTs);
        return true;
    }

    void closeSegment() {
        m_source.reset();
        ++m_index;
    }

    // A source that ends before its range does is a source that was cut short or changed
    // since it was inspected: copying less than asked would pass for success.
    void finishSegmentAtEndOfFile() {
        const int64_t tolerance = std::max<int64_t>(m_lastDuration, 1);
        if (!m_started || m_reached < m_endTs - tolerance)
            throw MediaError(m_source->url().string(), AVERROR_EOF);
        closeSegment();
    }

    int64_t toOutput(int64_t timestamp) const {
        return av_rescale_q(timestamp - m_startTs, m_sourceTimeBase, m_output->time_base) +
               m_placedStart;
    }

    void retime(AVPacket* packet, int64_t pts, int64_t dts) const {
        packet->pts = pts;
        packet->dts = dts;
        packet->duration = av_rescale_q(packet->duration, m_sourceTimeBase, m_output->time_base);
        packet->time_base = m_output->time_base;
    }

    Verdict placeVideo(AVPacket* packet) {
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts == AV_NOPTS_VALUE)
            return Verdict::Skip;
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (!m_started) {
            // Everything before the start sync sample belongs to the part that is cut.
            if (!key || pts < m_startTs)
                return Verdict::Skip;
            m_started = true;
        }
        // Decode times only rise, so once one reaches the end nothing later is shown in
        // the range; the next sync sample at or after the end begins the part cut away.
        if ((packet->dts != AV_NOPTS_VALUE && packet->dts >= m_endTs) || (key && pts >= m_endTs))
            return Verdict::SegmentDone;
        // Shown before the start sync sample though decoded after it (an open GOP's
        // leading pictures), or shown after the end.
        if (pts < m_startTs || pts >= m_endTs)
            return Verdict::Skip;

        m_reached = std::max(m_reached, pts + packet->duration);
        m_lastDuration = packet->duration;
        int64_t outPts = toOutput(pts);
        int64_t outDts = packet->dts != AV_NOPTS_VALUE ? toOutput(packet->dts) : outPts;
        // Joins of sources with different reorder delays could make decode times meet;
        // the smallest nudge keeps them strictly rising.
        if (m_lastDts != AV_NOPTS_VALUE && outDts <= m_lastDts)
            outDts = m_lastDts + 1;
        if (outPts < outDts)
            outPts = outDts;
        m_lastDts = outDts;
        retime(packet, outPts, outDts);
        return Verdict::Keep;
    }

    Verdict placeAudio(AVPacket* packet) {
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts == AV_NOPTS_VALUE)
            return Verdict::Skip;
        if (pts >= m_endTs)
            return Verdict::SegmentDone;
        if (pts + packet->duration <= m_startTs)
            return Verdict::Skip;
        m_started = true;
        m_reached = std::max(m_reached, pts + packet->duration);
        m_lastDuration = packet->duration;

        const int64_t ideal = toOutput(pts);
        const int64_t duration =
            av_rescale_q(packet->duration, m_sourceTimeBase, m_output->time_base);
        int64_t placed = ideal;
        if (m_audioEnd) {
            // Packets follow one another; each keeps within half a packet of its place on
            // the timeline, so no offset builds up over the joins.
            const int64_t half = duration / 2;
            if (ideal < *m_audioEnd - half)
                return Verdict::Skip;
            if (ideal <= *m_audioEnd + half)
                placed = *m_audioEnd;
        }
        m_audioEnd = placed + duration;
        retime(packet, placed, placed);
        return Verdict::Keep;
    }

    const std::vector<CompositionSegment>& m_segments;
    MediaType m_mediaType;
    AVStream* m_output;
    size_t m_index = 0;
    std::optional<ExportSource> m_source;
    AVRational m_sourceTimeBase{0, 1};
    int64_t m_startTs = 0;
    int64_t m_endTs = 0;
    int64_t m_placedStart = 0;
    bool m_started = false;
    int64_t m_reached = 0;
    int64_t m_lastDuration = 0;
    int64_t m_lastDts = AV_NOPTS_VALUE;
    std::optional<int64_t> m_audioEnd;
};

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

} // namespace

void exportPassthrough(const ExportRequest& request, ExportProgress& progress,
                       const std::stop_token& stop) {
    MovieWriter writer(request.output, request.fileType);
    std::vector<std::pair<const CompositionTrack*, AVStream*>> planned;
    for (const CompositionTrack* track : request.composition.tracks()) {
        if (track->segments().empty())
            continue;
        const CompositionSegment& first = track->segments().front();
        const ExportSource source(first.url, first.sourceTrackID, track->mediaType());
        AVStream* output = writer.addStream(source.stream()->codecpar, source.stream()->time_base);
        output->sample_aspect_ratio = source.stream()->sample_aspect_ratio;
        if (track->mediaType() == MediaType::Video)
            if (std::optional<DisplayMatrix> matrix = outputMatrix(*track, source.stream()))
                writer.setDisplayMatrix(output, *matrix);
        planned.emplace_back(track, output);
    }
    writer.open();

    std::vector<PassthroughTrack> tracks;
    std::vector<Packet> pending;
    std::vector<bool> done;
    for (const auto& [track, output] : planned) {
        tracks.emplace_back(*track, output);
        pending.push_back(makePacket());
        done.push_back(false);
    }
    std::vector<bool> filled(tracks.size(), false);
    const double total = request.composition.timeRange().duration.seconds();

    for (;;) {
        throwIfCancelled(stop);
        for (size_t i = 0; i < tracks.size(); ++i)
            if (!filled[i] && !done[i]) {
                filled[i] = tracks[i].next(pending[i].get());
                done[i] = !filled[i];
            }
        // Write in decode-time order so the muxer never holds more than a few packets.
        std::optional<size_t> earliest;
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (!filled[i])
                continue;
            if (!earliest ||
                av_compare_ts(pending[i]->dts, pending[i]->time_base, pending[*earliest]->dts,
                              pending[*earliest]->time_base) < 0)
                earliest = i;
        }
        if (!earliest)
            break;
        AVPacket* packet = pending[*earliest].get();
        if (total > 0 && planned[*earliest].first->mediaType() == MediaType::Video)
            progress.advance(static_cast<float>(packet->dts * av_q2d(packet->time_base) / total));
        filled[*earliest] = false;
        writer.write(packet);
    }
    writer.finish();
    progress.advance(1.0f);
}
