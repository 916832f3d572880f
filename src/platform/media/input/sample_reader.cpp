// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/input/sample_reader.h"

#include "platform/media/av/av_handles.h"
#include "platform/media/av/stream_time.h"

// Walks one track of an opened asset and returns the timing, flags, position and size of each
// stored sample, undecoded. The constructor narrows the asset's own demuxer to that track, and
// next() reads on from wherever the demuxer stands. Samples are counted from zero and compared
// with the index at the end, so the demuxer has to start at the track's beginning for that check
// to hold.
MediaError incompleteFileError() {
    return MediaError("The file is incomplete: it ends before its last video sample.");
}

std::vector<uint8_t> newConfigurationOf(const AVPacket& packet) {
    size_t size = 0;
    const uint8_t* data = av_packet_get_side_data(&packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

SampleReader::SampleReader(const Asset& asset, const AssetTrack& track)
    : m_context(asset.formatContext()), m_indexed(asset.hasSampleIndex()),
      m_streamIndex(track.trackID), m_timeBase(track.timeBase), m_packet(makePacket()) {
    discardAllStreamsBut(m_context, m_streamIndex);
}

std::optional<StoredSample> SampleReader::next() {
    for (;;) {
        int status = av_read_frame(m_context, m_packet.get());
        // Handled before checkAv, which would throw on this negative status. With 100 index
        // entries, an end after 98 samples is an error and one after 100 is normal.
        if (status == AVERROR_EOF) {
            // The demuxer reports a file cut short as its end; its index still lists the
            // samples that are missing.
            if (m_indexed &&
                m_count < avformat_index_get_entries_count(m_context->streams[m_streamIndex]))
                throw incompleteFileError();
            return std::nullopt;
        }
        // Empties the shared packet on every way out of this pass; the returned sample keeps only
        // copied values.
        PacketUnref unref{m_packet.get()};
        checkAv(status, "");
        if (m_packet->stream_index != m_streamIndex)
            continue;
        ++m_count;
        return StoredSample{timeFromStream(m_packet->pts, avRational(m_timeBase)),
                            timeFromStream(m_packet->dts, avRational(m_timeBase)),
                            (m_packet->flags & AV_PKT_FLAG_KEY) != 0,
                            (m_packet->flags & AV_PKT_FLAG_DISCARD) != 0,
                            m_packet->pos,
                            m_packet->size,
                            newConfigurationOf(*m_packet)};
    }
}
