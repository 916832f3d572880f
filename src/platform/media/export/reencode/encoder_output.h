// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/export/movie_writer.h"

// An encoder and the stream of the movie that it fills: frames go in, and every packet
// the encoder has ready goes straight to the writer.
class EncoderOutput {
public:
    // Adds the stream to the writer, which is opened once every stream is there.
    EncoderOutput(CodecContext encoder, MovieWriter& writer);

    AVCodecContext* encoder() const { return m_encoder.get(); }
    AVStream* stream() const { return m_stream; }

    // Sends a frame to the encoder and writes what comes out. Throws MediaError.
    void send(const AVFrame* frame);
    // Flushes the encoder: everything it still holds is written.
    void finish();

private:
    void writeReady();

    CodecContext m_encoder;
    MovieWriter& m_writer;
    AVStream* m_stream;
    Packet m_packet;
};
