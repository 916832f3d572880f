// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/video_segment_decoder.h"

#include "platform/media/av/stream_time.h"
#include "platform/media/export/reencode/reencode_codecs.h"

VideoSegmentDecoder::VideoSegmentDecoder(const CompositionSegment& segment)
    : m_name(segment.url.filename().string()),
      m_source(segment.url, segment.sourceTrackID, MediaType::Video),
      m_decoder(openDecoder(m_source.stream(), m_name)),
      m_startTs(streamTimestamp(segment.sourceRange.start, m_source.stream()->time_base)),
      m_endTs(streamTimestamp(segment.sourceRange.end(), m_source.stream()->time_base)),
      m_placedStart(segment.compositionStart.seconds()),
      m_tick(av_q2d(m_source.stream()->time_base)), m_packet(makePacket()), m_frame(makeFrame()) {
    m_source.seek(m_startTs);
}

std::optional<SegmentPicture> VideoSegmentDecoder::next() {
    for (;;) {
        int status = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (status == AVERROR(EAGAIN) && !feed())
            status = AVERROR_EOF;
        if (status == AVERROR(EAGAIN))
            continue;
        if (status == AVERROR_EOF) {
            if (m_pictures == 0)
                throw MediaError(m_name, AVERROR_EOF);
            return std::nullopt;
        }
        checkAv(status, m_name);
        const int64_t pts = m_frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && pts >= m_startTs && pts < m_endTs) {
            ++m_pictures;
            const double time = m_placedStart + static_cast<double>(pts - m_startTs) * m_tick;
            Frame picture = makeFrame();
            av_frame_move_ref(picture.get(), m_frame.get());
            return SegmentPicture{std::move(picture), time};
        }
        av_frame_unref(m_frame.get());
    }
}

bool VideoSegmentDecoder::feed() {
    if (m_fed)
        return false;
    while (m_source.read(m_packet.get())) {
        const bool key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        const int64_t pts = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        // Decoding starts at the range's own sync sample; what the seek read before it
        // would only be thrown away.
        if (!m_started) {
            if (!key || pts == AV_NOPTS_VALUE || pts < m_startTs) {
                av_packet_unref(m_packet.get());
                continue;
            }
            m_started = true;
        }
        if ((m_packet->dts != AV_NOPTS_VALUE && m_packet->dts >= m_endTs) ||
            (key && pts >= m_endTs)) {
            av_packet_unref(m_packet.get());
            break;
        }
        const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        checkAv(sent, m_name);
        return true;
    }
    m_fed = true;
    checkAv(avcodec_send_packet(m_decoder.get(), nullptr), m_name);
    return true;
}
