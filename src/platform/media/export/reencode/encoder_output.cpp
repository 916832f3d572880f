// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/encoder_output.h"

namespace {

// Feeds frames to one encoder and hands each finished packet to the movie writer, timed in the
// stream's units, until a null frame flushes out what the encoder still holds.
const std::string encodeContext = "Couldn’t re-encode the video";

} // namespace

// m_encoder is declared before m_stream, so it already holds the encoder when the stream is added.
EncoderOutput::EncoderOutput(CodecContext encoder, MovieWriter& writer)
    : m_encoder(std::move(encoder)), m_writer(writer),
      m_stream(writer.addEncodedStream(m_encoder.get())), m_packet(makePacket()) {}

void EncoderOutput::send(const AVFrame* frame) {
    checkAv(avcodec_send_frame(m_encoder.get(), frame), encodeContext);
    writeReady();
}

void EncoderOutput::finish() {
    send(nullptr);
}

void EncoderOutput::writeReady() {
    for (;;) {
        const int status = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return;
        checkAv(status, encodeContext);
        // One frame each at a constant rate; the last one's duration ends the track.
        if (m_packet->duration == 0 && m_encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            m_packet->duration = 1;
        // Rescaling must follow the duration fix above, whose 1 is counted in the encoder's time
        // base.
        av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        m_writer.write(m_packet.get());
    }
}
