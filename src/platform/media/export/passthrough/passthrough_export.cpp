#include "platform/media/export/passthrough/passthrough_export.h"

#include "platform/base/cancellation.h"
#include "platform/media/av/stream_time.h"
#include "platform/media/av/table_memory.h"
#include "platform/media/bitstream/h264_range_start.h"
#include "platform/media/export/export_source.h"
#include "platform/media/export/export_source_pool.h"
#include "platform/media/export/movie_writer.h"
#include "platform/media/export/splice/copied_range_end.h"
#include "platform/media/input/sample_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>

namespace {

// One composition track's packets in output timing, segment after segment.
class PassthroughTrack {
public:
    // `ends` holds how each video segment ends, when that was worked out beforehand.
    PassthroughTrack(const CompositionTrack& track, size_t trackIndex, AVStream* output,
                     ExportSourcePool& sources, const std::vector<CopiedRangeEnd>& ends)
        : m_segments(track.segments()), m_mediaType(track.mediaType()), m_trackIndex(trackIndex),
          m_output(output), m_sources(sources), m_ends(ends), m_read(makePacket()) {}

    // The next packet to write, with timestamps in the output stream's time base; false
    // when every segment has been copied.
    bool next(AVPacket* packet) {
        // Audio holds its last packets back: at a seam, the next segment's preroll may take
        // their place. Video holds its last one, whose duration the end of its segment may
        // still set.
        const size_t held = m_mediaType == MediaType::Audio ? 2 : 1;
        for (;;) {
            if (!m_ready.empty() && (m_ready.size() > held || m_exhausted)) {
                av_packet_unref(packet);
                av_packet_move_ref(packet, m_ready.front().get());
                m_spare.push_back(std::move(m_ready.front()));
                m_ready.pop_front();
                return true;
            }
            if (m_exhausted)
                return false;
            readOne();
        }
    }

private:
    enum class Verdict { Keep, Skip, SegmentDone };

    void readOne() {
        if (!m_source && !openSegment()) {
            m_exhausted = true;
            return;
        }
        AVPacket* packet = m_read.get();
        if (!m_source->read(m_trackID, packet)) {
            finishSegmentAtEndOfFile();
            return;
        }
        const Verdict verdict =
            m_mediaType == MediaType::Video ? placeVideo(packet) : placeAudio(packet);
        if (verdict == Verdict::Keep)
            keep(packet);
        else if (verdict == Verdict::SegmentDone)
            closeSegment();
    }

    // `stored` for a sample of the source, which the range's renumbering may rewrite.
    void keep(AVPacket* packet, bool stored = true) {
        if (m_h264 && stored)
            if (std::optional<std::vector<uint8_t>> bytes =
                    m_h264->kept({packet->data, static_cast<size_t>(packet->size)}))
                replaceData(packet, *bytes);
        packet->stream_index = m_output->index;
        packet->pos = -1;
        // Packet structures are reused: a long file has hundreds of thousands.
        Packet kept = m_spare.empty() ? makePacket() : std::move(m_spare.back());
        if (!m_spare.empty())
            m_spare.pop_back();
        av_packet_move_ref(kept.get(), packet);
        m_ready.push_back(std::move(kept));
    }

    bool openSegment() {
        if (m_index >= m_segments.size())
            return false;
        const CompositionSegment& segment = m_segments[m_index];
        m_source = m_sources.acquire(m_trackIndex, m_index);
        m_trackID = segment.sourceTrackID;
        m_sourceTimeBase = m_source->stream(m_trackID)->time_base;
        m_startTs = streamTimestamp(segment.sourceRange.start, m_sourceTimeBase);
        m_endTs = streamTimestamp(segment.sourceRange.end(), m_sourceTimeBase);
        m_placedStart = streamTimestamp(segment.compositionStart, m_output->time_base);
        m_placedEnd = streamTimestamp(segment.compositionEnd(), m_output->time_base);
        if (m_startTs == AV_NOPTS_VALUE || m_endTs == AV_NOPTS_VALUE ||
            m_placedStart == AV_NOPTS_VALUE || m_placedEnd == AV_NOPTS_VALUE)
            throw MediaError(segment.url.filename().string() +
                                 ": the range to copy is not representable",
                             AVERROR(EINVAL));
        m_started = false;
        m_resuming = false;
        m_keptInSegment = false;
        m_shownEnd = std::numeric_limits<int64_t>::min();
        m_latestShown = std::numeric_limits<int64_t>::min();
        m_reached = std::numeric_limits<int64_t>::min();
        m_lastDuration = 0;
        m_endReached = false;
        const AVCodecParameters& parameters = *m_source->stream(m_trackID)->codecpar;
        m_preroll = needsPreroll(parameters);
        m_prerollPackets.clear();
        m_h264.reset();
        return true;
    }

    // The copy starts, or starts again, at a sync sample: for H.264 a renumbering of its
    // own follows from there. Consecutive starts take turns at the IDR picture id.
    void startRenumbering() {
        const AVCodecParameters& parameters = *m_source->stream(m_trackID)->codecpar;
        m_h264.reset();
        if (parameters.codec_id == AV_CODEC_ID_H264 && parameters.extradata)
            m_h264.emplace(std::span<const uint8_t>(parameters.extradata,
                                                    static_cast<size_t>(parameters.extradata_size)),
                           static_cast<uint32_t>(m_starts % 2));
        ++m_starts;
    }

    void closeSegment() {
        if (m_mediaType == MediaType::Video)
            showUntilSegmentEnd();
        m_sources.finished(m_trackIndex, m_index);
        m_source.reset();
        ++m_index;
    }

    // A source that ends before its range does was cut short or changed since it was
    // inspected: copying less than asked would pass for success. Its stated length may
    // run a little past its last sample, though (an edit list, a last sample of one tick),
    // so the file's own index tells a short file from one that was read to its end.
    void finishSegmentAtEndOfFile() {
        const int64_t tolerance = std::max<int64_t>(m_lastDuration, 1);
        const bool reachedRangeEnd = m_started && m_reached >= m_endTs - tolerance;
        if (!reachedRangeEnd && (!m_started || !m_source->reachedLastIndexedSample(m_trackID)))
            throw incompleteFileError().inFile(m_source->url().filename().string());
        closeSegment();
    }

    // The source shows its last picture of the range until the range ends: until the
    // sync sample there, or until the track ends, however long the stored timing says the
    // picture lasts (a still screen at the end of a recording; a last sample stored after
    // the last one shown, with B-frames). The last packet written of the segment takes up
    // what is left, so the copy shows it as long.
    void showUntilSegmentEnd() {
        if (!m_keptInSegment || m_ready.empty() || m_shownEnd >= m_placedEnd)
            return;
        AVPacket* last = m_ready.back().get();
        if (last->pts != AV_NOPTS_VALUE && last->pts < m_placedEnd)
            last->duration = m_placedEnd - last->pts;
    }

    // A segment after the first may start at an HEVC CRA picture, which carries on the
    // picture order of what the decoder saw before: the previous range's pictures, with
    // which its own would clash. Marked as a broken link (BLA) instead, the picture starts
    // a sequence of its own after the decoder has shown every earlier picture, as in any
    // splice; the pictures that led it in the source were left out already.
    void markSplice(AVPacket* first) const {
        const AVCodecParameters& parameters = *m_output->codecpar;
        // 'hvcC' gives the size of the NAL unit lengths in its 22nd byte.
        if (parameters.codec_id != AV_CODEC_ID_HEVC || parameters.extradata_size < 23 ||
            parameters.extradata[0] != 1)
            return;
        const int lengthSize = (parameters.extradata[21] & 3) + 1;
        if (av_packet_make_writable(first) < 0)
            throw MediaError("the start of a copied range", AVERROR(ENOMEM));
        constexpr int kCra = 21, kBlaWithLeadingPictures = 16;
        for (int at = 0; at + lengthSize < first->size;) {
            int64_t length = 0;
            for (int i = 0; i < lengthSize; ++i)
                length = (length << 8) | first->data[at + i];
            if (length > first->size - at - lengthSize)
                break; // not a whole unit: leave the rest as it is
            uint8_t* header = first->data + at + lengthSize;
            if (((*header >> 1) & 0x3f) == kCra)
                *header = static_cast<uint8_t>((*header & 0x81) | (kBlaWithLeadingPictures << 1));
            at += lengthSize + static_cast<int>(length);
        }
    }

    // A buffer of its own for the new bytes: the old ones are not copied first.
    static void replaceData(AVPacket* packet, const std::vector<uint8_t>& bytes) {
        AVBufferRef* buffer = av_buffer_alloc(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        if (buffer == nullptr)
            throw MediaError("the start of a copied range", AVERROR(ENOMEM));
        std::memcpy(buffer->data, bytes.data(), bytes.size());
        std::memset(buffer->data + bytes.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
        av_buffer_unref(&packet->buf);
        packet->buf = buffer;
        packet->data = buffer->data;
        packet->size = static_cast<int>(bytes.size());
    }

    // A picture of the range's GOPs that the copy leaves out.
    Verdict leaveOut(const AVPacket* packet) {
        if (m_h264)
            m_h264->skipped({packet->data, static_cast<size_t>(packet->size)});
        return Verdict::Skip;
    }

    int64_t toOutput(int64_t timestamp) const {
        return av_rescale_q(timestamp - m_startTs, m_sourceTimeBase, m_output->time_base) +
               m_placedStart;
    }

    int64_t outputDuration(const AVPacket* packet) const {
        return av_rescale_q(packet->duration, m_sourceTimeBase, m_output->time_base);
    }

    void retime(AVPacket* packet, int64_t pts, int64_t dts) const {
        packet->duration = outputDuration(packet);
        packet->pts = pts;
        packet->dts = dts;
        packet->time_base = m_output->time_base;
    }

    Verdict placeVideo(AVPacket* packet) {
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts == AV_NOPTS_VALUE)
            return m_started ? leaveOut(packet) : Verdict::Skip;
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        // Stored but never shown: the source's edit list leaves it out (the lead-in to an
        // edit that starts inside a GOP, the rest of a GOP after an edit ends), so it is
        // not part of any range, whatever its timestamp says.
        const bool hidden = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
        if (!m_started) {
            // Everything before the start sync sample belongs to the part that is cut.
            if (!key || hidden || pts < m_startTs)
                return Verdict::Skip;
            m_started = true;
            m_shownFrom = pts;
            startRenumbering();
            if (m_index > 0)
                markSplice(packet);
        }
        // Decode times only rise, so once one reaches the end nothing later is shown in
        // the range.
        if (packet->dts != AV_NOPTS_VALUE && packet->dts >= m_endTs)
            return Verdict::SegmentDone;
        if (hidden) {
            // The leading pictures of the sync sample the copy started at are left out
            // anyway. Any other hidden picture may be a reference of the pictures decoded
            // after it: they are left out up to the next sync sample shown.
            if (pts >= m_shownFrom)
                m_resuming = true;
            return leaveOut(packet);
        }
        if (m_resuming) {
            // A sync sample shown after every picture copied so far continues the range as
            // a splice would.
            if (!key || pts <= m_latestShown || pts >= m_endTs)
                return leaveOut(packet);
            m_resuming = false;
            m_shownFrom = pts;
            startRenumbering();
            markSplice(packet);
        }
        if (key && pts >= m_endTs) {
            // The sync sample that begins the part cut away. Pictures stored after it but
            // shown before it (an open GOP's leading pictures) belong to the range but are
            // decoded from it: their stand-ins take its place, or the range ends before
            // them.
            if (m_endReached)
                return Verdict::SegmentDone;
            m_endReached = true;
            placeStandIns();
            return leaveOut(packet);
        }
        if (m_endReached)
            return pts >= m_endTs || pts < m_startTs ? Verdict::SegmentDone : leaveOut(packet);
        // Shown before the sync sample the copy started at though decoded after it (an
        // open GOP's leading pictures), or shown after the end.
        if (pts < m_shownFrom || pts >= m_endTs) {
            // With no sync sample at the end (a range cut inside a GOP), the pictures
            // decoded after one shown past it and shown before it are B-frames, which may
            // be predicted from it.
            if (pts >= m_endTs)
                m_resuming = true;
            return leaveOut(packet);
        }

        if (m_index < m_ends.size() && m_ends[m_index].lastCopiedPts == pts)
            packet->duration = std::max<int64_t>(packet->duration, m_endTs - pts);
        m_reached = std::max(m_reached, pts + packet->duration);
        m_lastDuration = packet->duration;
        m_latestShown = std::max(m_latestShown, pts);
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
        // A picture stored as lasting past the range's end is shown up to it.
        if (outPts < m_placedEnd && outPts + packet->duration > m_placedEnd)
            packet->duration = m_placedEnd - outPts;
        m_shownEnd = std::max(m_shownEnd, outPts + packet->duration);
        m_keptInSegment = true;
        return Verdict::Keep;
    }

    // The re-encoded pictures that stand in for the range's last ones, in the end sync
    // sample's decode slot and theirs.
    void placeStandIns() {
        if (m_index >= m_ends.size())
            return;
        for (const Packet& standIn : m_ends[m_index].standIns) {
            Packet placed = makePacket();
            if (av_packet_ref(placed.get(), standIn.get()) < 0)
                throw MediaError("the end of a copied range", AVERROR(ENOMEM));
            m_reached = std::max(m_reached, placed->pts + placed->duration);
            m_lastDuration = placed->duration;
            int64_t outDts = toOutput(placed->dts);
            if (m_lastDts != AV_NOPTS_VALUE && outDts <= m_lastDts)
                outDts = m_lastDts + 1;
            m_lastDts = outDts;
            retime(placed.get(), std::max(toOutput(placed->pts), outDts), outDts);
            m_latestShown = std::max(m_latestShown, standIn->pts);
            m_shownEnd = std::max(m_shownEnd, placed->pts + placed->duration);
            m_keptInSegment = true;
            keep(placed.get(), false);
        }
    }

    Verdict placeAudio(AVPacket* packet) {
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts == AV_NOPTS_VALUE)
            return Verdict::Skip;
        if (pts >= m_endTs)
            return Verdict::SegmentDone;
        // Hidden by the source's edit list: at most the preroll of what is shown.
        if ((packet->flags & AV_PKT_FLAG_DISCARD) &&
            (m_started || pts + packet->duration > m_startTs))
            return Verdict::Skip;
        if (pts + packet->duration <= m_startTs) {
            if (m_preroll)
                holdPreroll(packet);
            return Verdict::Skip;
        }
        m_reached = std::max(m_reached, pts + packet->duration);
        m_lastDuration = packet->duration;
        const int64_t duration = outputDuration(packet);
        const int64_t ideal = toOutput(pts);
        if (!m_started) {
            m_started = true;
            placeSegmentStart(ideal, duration);
            retime(packet, *m_audioEnd, *m_audioEnd);
            m_audioEnd = *m_audioEnd + duration;
            return Verdict::Keep;
        }
        int64_t placed = ideal;
        // Packets follow one another; each keeps within half a packet of its place on the
        // timeline, so no offset builds up.
        const int64_t half = duration / 2;
        if (ideal < *m_audioEnd - half)
            return Verdict::Skip;
        if (ideal <= *m_audioEnd + half)
            placed = *m_audioEnd;
        m_audioEnd = placed + duration;
        retime(packet, placed, placed);
        return Verdict::Keep;
    }

    // Keeps the last packets before the range, as many as the codec needs before it
    // decodes the first packet of the range right: one packet, or its stated preroll.
    void holdPreroll(AVPacket* packet) {
        Packet held = makePacket();
        av_packet_move_ref(held.get(), packet);
        m_prerollPackets.push_back(std::move(held));
        const AVCodecParameters& parameters = *m_source->stream(m_trackID)->codecpar;
        const int64_t wanted =
            parameters.sample_rate > 0
                ? av_rescale_q(parameters.seek_preroll, AVRational{1, parameters.sample_rate},
                               m_sourceTimeBase)
                : 0;
        int64_t covered = 0;
        for (const Packet& kept : m_prerollPackets)
            covered += kept->duration;
        while (m_prerollPackets.size() > 1 &&
               covered - m_prerollPackets.front()->duration >= std::max<int64_t>(wanted, 1)) {
            covered -= m_prerollPackets.front()->duration;
            m_prerollPackets.pop_front();
        }
    }

    // Places the segment's first packet of the range, at `ideal`, with the preroll packets
    // before it; leaves m_audioEnd where that first packet begins. In the first segment the
    // preroll lies before the output's start, where the container's edit list hides it, as
    // the source hid its own priming. At a seam, the end of the previous segment gives way
    // to the preroll: the held packets that would overlap it are dropped, so the segment's
    // audio starts within half a packet of its video and its first frame decodes whole.
    void placeSegmentStart(int64_t ideal, int64_t duration) {
        int64_t prerollDuration = 0;
        for (const Packet& held : m_prerollPackets)
            prerollDuration += outputDuration(held.get());
        const int64_t half = duration / 2;
        int64_t at = ideal - prerollDuration;
        if (m_audioEnd) {
            while (!m_ready.empty() && m_ready.back()->pts + m_ready.back()->duration > at + half) {
                m_audioEnd = m_ready.back()->pts;
                m_ready.pop_back();
            }
            // Follows on from the previous segment, unless a gap lies between them (a
            // clip without audio, or audio that starts late).
            if (at <= *m_audioEnd + half)
                at = *m_audioEnd;
        }
        for (Packet& held : m_prerollPackets) {
            const int64_t heldDuration = outputDuration(held.get());
            retime(held.get(), at, at);
            held->stream_index = m_output->index;
            held->pos = -1;
            m_ready.push_back(std::move(held));
            at += heldDuration;
        }
        m_prerollPackets.clear();
        m_audioEnd = at;
    }

    const std::vector<CompositionSegment>& m_segments;
    MediaType m_mediaType;
    size_t m_trackIndex; // among the composition's tracks
    AVStream* m_output;
    ExportSourcePool& m_sources;
    const std::vector<CopiedRangeEnd>& m_ends;
    size_t m_index = 0;
    std::shared_ptr<ExportSource> m_source;
    int m_trackID = -1;
    Packet m_read;               // the packet being placed
    std::vector<Packet> m_spare; // handed out, ready for reuse
    bool m_exhausted = false;
    std::deque<Packet> m_ready; // placed, in output order, not yet handed out
    AVRational m_sourceTimeBase{0, 1};
    int64_t m_startTs = 0;
    int64_t m_endTs = 0;
    int64_t m_placedStart = 0;
    int64_t m_placedEnd = 0; // where the segment ends in the output
    bool m_started = false;
    int64_t m_shownFrom = 0;   // the sync sample the copy (re)started at
    bool m_resuming = false;   // after a picture left out that later ones may refer to
    int64_t m_latestShown = 0; // the latest presentation time copied in the segment
    bool m_keptInSegment = false;
    int64_t m_shownEnd = 0; // where the segment's copied pictures stop being shown
    uint32_t m_starts = 0;  // of copies, for the IDR picture ids
    int64_t m_reached = 0;
    int64_t m_lastDuration = 0;
    int64_t m_lastDts = AV_NOPTS_VALUE;
    bool m_endReached = false; // the sync sample after the range was read
    bool m_preroll = false;
    std::deque<Packet> m_prerollPackets;
    std::optional<int64_t> m_audioEnd;
    std::optional<H264RangeStart> m_h264; // renumbers a range that starts at an open GOP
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

// How each segment of a video track ends, worked out before the header is written: when a
// range's last pictures are re-encoded, the sample description carries their parameter sets
// too. Other codecs' ranges end before the pictures that depend on what follows them.
std::vector<CopiedRangeEnd> planRangeEnds(const CompositionTrack& track, const AVStream& source,
                                          AVStream* output) {
    std::vector<CopiedRangeEnd> ends;
    if (source.codecpar->codec_id != AV_CODEC_ID_H264) {
        for (const CompositionSegment& segment : track.segments())
            ends.push_back(planCopiedRangeEnd(segment, {}));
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
        ends.push_back(planCopiedRangeEnd(segment, encoderFor));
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

} // namespace

void exportPassthrough(const ExportRequest& request, ExportProgress& progress,
                       const std::stop_token& stop) {
    keepLargeTablesMapped();
    MovieWriter writer(request.output, request.fileType);
    std::vector<const CompositionTrack*> written;
    for (const CompositionTrack* track : request.composition.tracks())
        if (!track->segments().empty())
            written.push_back(track);
    ExportSourcePool sources(written);
    std::vector<AVStream*> outputs;
    std::vector<std::vector<CopiedRangeEnd>> ends(written.size());
    for (size_t k = 0; k < written.size(); ++k) {
        const CompositionTrack& track = *written[k];
        const AVStream* source =
            sources.acquire(k, 0)->stream(track.segments().front().sourceTrackID);
        AVStream* output = writer.addStream(source->codecpar, source->time_base);
        output->sample_aspect_ratio = source->sample_aspect_ratio;
        if (track.mediaType() == MediaType::Video) {
            if (std::optional<DisplayMatrix> matrix = outputMatrix(track, source))
                writer.setDisplayMatrix(output, *matrix);
            ends[k] = planRangeEnds(track, *source, output);
        }
        outputs.push_back(output);
    }
    writer.open();

    std::vector<PassthroughTrack> tracks;
    std::vector<Packet> pending;
    std::vector<bool> done;
    for (size_t k = 0; k < written.size(); ++k) {
        tracks.emplace_back(*written[k], k, outputs[k], sources, ends[k]);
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
        if (total > 0 && written[*earliest]->mediaType() == MediaType::Video)
            progress.advance(static_cast<float>(packet->dts * av_q2d(packet->time_base) / total));
        filled[*earliest] = false;
        writer.writeInOrder(packet);
    }
    writer.finish();
    progress.advance(1.0f);
}
