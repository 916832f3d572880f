/*
 * Opens a media file for a single track and hands out that track's packets one after another. The
 * constructor checks the track and has the demuxer discard the other streams. After that, seek and
 * read share the demuxer's one position, so a seek decides where the next read goes on. Errors
 * from opening and reading are thrown, while the end of the file is a plain false.
 */
#include "platform/media/export_source.h"

ExportSource::ExportSource(const std::filesystem::path& url, int trackID, MediaType mediaType)
    : m_url(url) {
    // Only the file itself is read; the "file:" prefix keeps a colon in its name from
    // naming a protocol.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int status =
        avformat_open_input(&raw, ("file:" + url.string()).c_str(), nullptr, &options);
    // Freeing this and handing the context to its owner both come before checkAv, whose throw
    // would leak them.
    av_dict_free(&options);
    m_context.reset(raw);
    checkAv(status, url.filename().string());
    const AVMediaType wanted = mediaType == MediaType::Video   ? AVMEDIA_TYPE_VIDEO
                               : mediaType == MediaType::Audio ? AVMEDIA_TYPE_AUDIO
                                                               : AVMEDIA_TYPE_UNKNOWN;
    if (trackID < 0 || static_cast<unsigned>(trackID) >= m_context->nb_streams ||
        m_context->streams[trackID]->codecpar->codec_type != wanted)
        throw MediaError(url.filename().string() + ": the track to export is missing",
                         AVERROR_STREAM_NOT_FOUND);
    for (unsigned i = 0; i < m_context->nb_streams; ++i)
        m_context->streams[i]->discard =
            static_cast<int>(i) == trackID ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    m_stream = m_context->streams[trackID];
}

void ExportSource::seek(int64_t timestamp) {
    if (av_seek_frame(m_context.get(), m_stream->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_context.get(), m_stream->index, INT64_MIN, AVSEEK_FLAG_BACKWARD);
}

bool ExportSource::read(AVPacket* packet) {
    for (;;) {
        // Releases the previous call's packet or one of another stream, so the caller must be done
        // with it.
        av_packet_unref(packet);
        const int status = av_read_frame(m_context.get(), packet);
        if (status == AVERROR_EOF)
            return false;
        checkAv(status, m_url.filename().string());
        if (packet->stream_index == m_stream->index)
            return true;
    }
}
