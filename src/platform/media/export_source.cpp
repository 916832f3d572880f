#include "platform/media/export_source.h"

#include <algorithm>

ExportSource::ExportSource(const std::filesystem::path& url, int trackID, MediaType mediaType)
    : m_url(url), m_ahead(makePacket()) {
    // Only the file itself is read; the "file:" prefix keeps a colon in its name from
    // naming a protocol.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int status =
        avformat_open_input(&raw, ("file:" + url.string()).c_str(), nullptr, &options);
    av_dict_free(&options);
    m_context.reset(raw);
    checkAv(status, url.filename().string());
    const AVMediaType wanted = mediaType == MediaType::Video   ? AVMEDIA_TYPE_VIDEO
                               : mediaType == MediaType::Audio ? AVMEDIA_TYPE_AUDIO
                                                               : AVMEDIA_TYPE_UNKNOWN;
    if (trackID < 0 || static_cast<unsigned>(trackID) >= m_context->nb_streams ||
        m_context->streams[trackID]->codecpar->codec_type != wanted)
        throw MediaError(url.string() + ": the track to export is missing",
                         AVERROR_STREAM_NOT_FOUND);
    for (unsigned i = 0; i < m_context->nb_streams; ++i)
        m_context->streams[i]->discard =
            static_cast<int>(i) == trackID ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    m_stream = m_context->streams[trackID];
    // Some sample descriptions leave what the muxer must write to the stream's own
    // headers (an MPEG-4 Part 2 track's picture size): read a few packets to learn it.
    const AVCodecParameters* parameters = m_stream->codecpar;
    const bool incomplete =
        wanted == AVMEDIA_TYPE_VIDEO
            ? parameters->width <= 0 || parameters->height <= 0
            : parameters->sample_rate <= 0 || parameters->ch_layout.nb_channels <= 0;
    if (incomplete)
        checkAv(avformat_find_stream_info(m_context.get(), nullptr), url.filename().string());
}

void ExportSource::seek(int64_t timestamp) {
    m_aheadRead = false;
    if (av_seek_frame(m_context.get(), m_stream->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_context.get(), m_stream->index, INT64_MIN, AVSEEK_FLAG_BACKWARD);
}

bool ExportSource::read(AVPacket* packet) {
    if (!m_aheadRead) {
        m_aheadValid = readStored(m_ahead.get());
        m_aheadRead = true;
    }
    if (!m_aheadValid)
        return false;
    av_packet_unref(packet);
    av_packet_move_ref(packet, m_ahead.get());
    m_aheadValid = readStored(m_ahead.get());
    if (packet->duration <= 0) {
        const AVPacket* ahead = m_ahead.get();
        if (m_aheadValid && packet->dts != AV_NOPTS_VALUE && ahead->dts != AV_NOPTS_VALUE &&
            ahead->dts > packet->dts)
            packet->duration = ahead->dts - packet->dts;
        else
            packet->duration = m_lastDuration;
    }
    m_lastDuration = packet->duration;
    return true;
}

bool ExportSource::readStored(AVPacket* packet) {
    for (;;) {
        av_packet_unref(packet);
        const int status = av_read_frame(m_context.get(), packet);
        if (status == AVERROR_EOF)
            return false;
        checkAv(status, m_url.filename().string());
        if (packet->stream_index == m_stream->index) {
            m_lastPosition = std::max(m_lastPosition, packet->pos);
            return true;
        }
    }
}

bool ExportSource::reachedLastIndexedSample() const {
    const int entries = avformat_index_get_entries_count(m_stream);
    if (entries <= 0)
        return true;
    const AVIndexEntry* last = avformat_index_get_entry(m_stream, entries - 1);
    return last == nullptr || last->pos < 0 || m_lastPosition >= last->pos;
}
