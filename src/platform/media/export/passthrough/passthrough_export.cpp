#include "platform/media/export/passthrough/passthrough_export.h"

#include "platform/base/cancellation.h"
#include "platform/media/av/stream_time.h"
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
        // Video holds its last packet back, whose duration the end of its segment may still
        // set; audio keeps the end of a range in its tail instead (see keepAudio).
        const size_t held = m_mediaType == MediaType::Video ? 1 : 0;
        for (;;) {
            if (m_exhausted)
                settleTail();
            if (m_ready.size() > held || (m_exhausted && !m_ready.empty())) {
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
    // Keep: the packet goes out as placed; Taken: the track stored it itself.
    enum class Verdict { Keep, Skip, Taken, SegmentDone };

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
        m_ready.push_back(take(packet));
    }

    // The packet moved into a structure of our own, marked for the output stream.
    Packet take(AVPacket* packet) {
        packet->stream_index = m_output->index;
        packet->pos = -1;
        // Packet structures are reused: a long file has hundreds of thousands.
        Packet kept = m_spare.empty() ? makePacket() : std::move(m_spare.back());
        if (!m_spare.empty())
            m_spare.pop_back();
        av_packet_move_ref(kept.get(), packet);
        return kept;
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
        if (m_mediaType == MediaType::Audio)
            startWithHeldLead();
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
        if (pts >= m_endTs) {
            startWithHeldLead();
            return Verdict::SegmentDone;
        }
        // Hidden by the source's edit list: at most the preroll of what is shown.
        if ((packet->flags & AV_PKT_FLAG_DISCARD) &&
            (m_started || pts + packet->duration > m_startTs))
            return Verdict::Skip;
        if (!m_started) {
            // Before the range, or at a seam beginning before it: what the range's first
            // packet may need to decode right. In the first range a packet that holds the
            // range's first samples is itself the first, since the edit list hides the part
            // before the range; at a seam nothing hides it.
            const bool before =
                pts + packet->duration <= m_startTs || (m_audioEnd && m_preroll && pts < m_startTs);
            if (before) {
                if (m_preroll)
                    holdPreroll(packet);
                return Verdict::Skip;
            }
            return startSegment(packet) ? Verdict::Taken : Verdict::Skip;
        }
        noteReached(packet);
        const int64_t duration = outputDuration(packet);
        const int64_t ideal = toOutput(pts);
        int64_t placed = ideal;
        // Packets follow one another; each keeps within half a packet of its place on the
        // timeline, so no offset builds up. A stream's last packet may state fewer samples
        // than it holds: half of the one before it counts then.
        const int64_t half = std::max(duration, m_audioLength) / 2;
        if (ideal < *m_audioEnd - half)
            return Verdict::Skip;
        if (ideal <= *m_audioEnd + half)
            placed = *m_audioEnd;
        m_audioEnd = placed + duration;
        m_audioLength = duration;
        retime(packet, placed, placed);
        keepAudio(packet, ideal);
        return Verdict::Taken;
    }

    void noteReached(const AVPacket* packet) {
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        m_reached = std::max(m_reached, pts + packet->duration);
        m_lastDuration = packet->duration;
    }

    // A placed audio packet near the end of a range that another follows may give way to
    // that range's preroll; it waits in the tail until the next range has started.
    void keepAudio(AVPacket* packet, int64_t ideal) {
        const bool mayGiveWay =
            m_index + 1 < m_segments.size() && ideal >= toOutput(m_endTs) - seamAllowance();
        if (!mayGiveWay) {
            settleTail();
            keep(packet);
            return;
        }
        m_tail.push_back({take(packet), ideal});
    }

    void settleTail() {
        for (TailPacket& placed : m_tail)
            m_ready.push_back(std::move(placed.packet));
        m_tail.clear();
    }

    // How much of a range's end the next range's preroll may take the place of at a seam.
    int64_t seamAllowance() const {
        return av_rescale_q(30, AVRational{1, 1000}, m_output->time_base);
    }

    // A range whose only packet began before it (at a seam, where it was held as a preroll)
    // starts with that packet when none follows.
    void startWithHeldLead() {
        if (m_started || m_prerollPackets.empty())
            return;
        const AVPacket* last = m_prerollPackets.back().get();
        if (last->pts + last->duration <= m_startTs)
            return;
        Packet lead = std::move(m_prerollPackets.back());
        m_prerollPackets.pop_back();
        startSegment(lead.get());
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

    // The output length of each held packet: what it decodes to, which is no more than the
    // packet after it holds. A packet may state more: a track that starts after the video
    // without an edit list states the lead-in as its first packet's duration, and a packet a
    // fragmented file gives no duration gets the time to the next one.
    std::vector<int64_t> heldLengths(const AVPacket* first) const {
        std::vector<int64_t> lengths(m_prerollPackets.size());
        int64_t after = first->duration;
        for (size_t i = m_prerollPackets.size(); i-- > 0;) {
            const int64_t stated = m_prerollPackets[i]->duration;
            const int64_t length = stated > 0 && (after <= 0 || stated < after) ? stated : after;
            lengths[i] =
                av_rescale_q(std::max<int64_t>(length, 0), m_sourceTimeBase, m_output->time_base);
            after = length;
        }
        return lengths;
    }

    // Where a range's first packet goes and what goes before it: the last `count` held
    // packets, after the earlier range's placed audio of which the tail from `keptTail` on
    // gives way.
    struct Start {
        size_t count = 0;
        size_t keptTail = 0;
        int64_t at = 0;
    };

    // At a seam the packets follow on from the earlier range: the packets of its tail that
    // begin within the seam allowance of the range's start may give way to as much of the
    // preroll as fits, so that the range's first packet lands within half a packet of its
    // place. Without room for any preroll the first packet follows on by itself. Where the
    // earlier range's audio ends before the range's (a clip without audio, audio that
    // starts late) a gap stays between them.
    std::optional<Start> seamStart(const std::vector<int64_t>& lengths, int64_t ideal,
                                   int64_t half) const {
        std::vector<std::pair<int64_t, size_t>> boundaries{{*m_audioEnd, m_tail.size()}};
        for (size_t i = m_tail.size(); i-- > 0;) {
            if (m_placedStart - m_tail[i].ideal > seamAllowance())
                break;
            boundaries.emplace_back(m_tail[i].packet->pts, i);
        }
        const size_t held = lengths.size();
        auto lead = [&](size_t count) {
            int64_t total = 0;
            for (size_t i = held - count; i < held; ++i)
                total += lengths[i];
            return total;
        };
        for (size_t count = held + 1; count-- > 0;)
            for (const auto& [boundary, kept] : boundaries)
                if (std::llabs(boundary + lead(count) - ideal) <= half)
                    return Start{count, kept, boundary + lead(count)};
        if (*m_audioEnd > ideal)
            return std::nullopt;
        size_t count = held;
        while (count > 0 && ideal - lead(count) < *m_audioEnd)
            --count;
        return Start{count, m_tail.size(), ideal};
    }

    // Places the range's first packet, with the held packets its decoding needs before it. In
    // the first range it goes exactly at its place and the preroll lies before the output's
    // start, where the container's edit list hides it, as the source hid its own priming.
    // False when the packet has no place at a seam (the earlier range's audio reaches past
    // it): it is held, and the next one starts the range.
    bool startSegment(AVPacket* first) {
        const int64_t pts = first->pts != AV_NOPTS_VALUE ? first->pts : first->dts;
        const int64_t ideal = toOutput(pts);
        const int64_t duration = outputDuration(first);
        const std::vector<int64_t> lengths = heldLengths(first);
        Start start{lengths.size(), m_tail.size(), ideal};
        if (m_audioEnd) {
            const int64_t length = std::max(duration, lengths.empty() ? 0 : lengths.back());
            const std::optional<Start> seam = seamStart(lengths, ideal, length / 2);
            if (!seam) {
                if (m_preroll)
                    holdPreroll(first);
                return false;
            }
            start = *seam;
        }
        while (m_tail.size() > start.keptTail) {
            av_packet_unref(m_tail.back().packet.get());
            m_spare.push_back(std::move(m_tail.back().packet));
            m_tail.pop_back();
        }
        settleTail();
        int64_t at = start.at;
        for (size_t i = lengths.size() - start.count; i < lengths.size(); ++i)
            at -= lengths[i];
        for (size_t i = lengths.size() - start.count; i < lengths.size(); ++i) {
            AVPacket* held = m_prerollPackets[i].get();
            retime(held, at, at);
            held->duration = lengths[i];
            m_ready.push_back(take(held));
            at += lengths[i];
        }
        m_prerollPackets.clear();
        m_started = true;
        noteReached(first);
        retime(first, start.at, start.at);
        m_audioEnd = start.at + duration;
        m_audioLength = duration;
        keepAudio(first, ideal);
        return true;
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
    struct TailPacket {
        Packet packet;
        int64_t ideal = 0; // its place on the timeline, before it followed on
    };
    std::deque<TailPacket> m_tail; // placed audio that the next range's preroll may replace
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
    std::optional<int64_t> m_audioEnd;    // where the last placed audio packet ends
    int64_t m_audioLength = 0;            // and its duration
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
