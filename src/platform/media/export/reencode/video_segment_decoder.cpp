// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/video_segment_decoder.h"

#include "platform/media/av/stream_time.h"
#include "platform/media/export/reencode/reencode_codecs.h"

namespace {

int64_t shownAt(const AVPacket* packet) {
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

} // namespace

VideoSegmentDecoder::VideoSegmentDecoder(const CompositionSegment& segment,
                                         std::function<void()> throwIfStopped)
    : m_name(segment.url.filename().string()), m_throwIfStopped(std::move(throwIfStopped)),
      m_source(segment.url, segment.sourceTrackID, MediaType::Video),
      m_decoder(openDecoder(m_source.stream(), m_name)),
      m_startTs(streamTimestamp(segment.sourceRange.start, m_source.stream()->time_base)),
      m_endTs(streamTimestamp(segment.sourceRange.end(), m_source.stream()->time_base)),
      m_placedStart(segment.compositionStart.seconds()),
      m_tick(av_q2d(m_source.stream()->time_base)), m_packet(makePacket()), m_frame(makeFrame()) {}

std::optional<SegmentPicture> VideoSegmentDecoder::next() {
    for (;;) {
        if (m_throwIfStopped)
            m_throwIfStopped();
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
    if (!m_started) {
        m_started = true;
        // A range may start anywhere in a GOP: decoding starts at the sync sample shown
        // at or before it that starts clean, and the pictures before the start are decoded
        // but not given.
        if (m_source.seekToCleanSyncSampleShownBy(m_startTs, m_packet.get())) {
            m_syncShownAt = shownAt(m_packet.get());
            return send();
        }
        // None shown by then (a track whose first sync sample comes later): from the first.
        m_source.seek(m_startTs);
    }
    while (m_source.read(m_packet.get())) {
        const bool key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        const int64_t pts = shownAt(m_packet.get());
        if (!m_syncShownAt) {
            if (!key || pts == AV_NOPTS_VALUE || pts < m_startTs) {
                av_packet_unref(m_packet.get());
                continue;
            }
            m_syncShownAt = pts;
        }
        // Every picture shown before the end is decoded before the first packet decoded at
        // or after it, the pictures an open GOP stores after the end's sync sample too.
        if (m_packet->dts != AV_NOPTS_VALUE && m_packet->dts >= m_endTs) {
            av_packet_unref(m_packet.get());
            break;
        }
        // The leading pictures of the sync sample decoding started at are shown before it
        // and decoded from the GOP before, which the decoder never got.
        if (!key && pts != AV_NOPTS_VALUE && pts < *m_syncShownAt) {
            av_packet_unref(m_packet.get());
            continue;
        }
        return send();
    }
    m_fed = true;
    checkAv(avcodec_send_packet(m_decoder.get(), nullptr), m_name);
    return true;
}

bool VideoSegmentDecoder::send() {
    const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    checkAv(sent, m_name);
    return true;
}
