// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/av_handles.h"

// Frees FFmpeg objects through the deleters of the owning handles, and makes packets, frames and
// decoders that are already held by such handles. Each new object goes into its handle before the
// first check, so a throw on the way out releases it. Where a free function takes a pointer's
// address, it nulls just the deleter's own copy.
void InputFormatDeleter::operator()(AVFormatContext* context) const {
    avformat_close_input(&context);
}
void CodecContextDeleter::operator()(AVCodecContext* context) const {
    avcodec_free_context(&context);
}
void PacketDeleter::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}
void FrameDeleter::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}
void SwsContextDeleter::operator()(SwsContext* context) const {
    sws_freeContext(context);
}
void SwrContextDeleter::operator()(SwrContext* context) const {
    swr_free(&context);
}
void BufferPoolDeleter::operator()(AVBufferPool* pool) const {
    av_buffer_pool_uninit(&pool);
}
void AudioFifoDeleter::operator()(AVAudioFifo* fifo) const {
    av_audio_fifo_free(fifo);
}

void OutputFormatDeleter::operator()(AVFormatContext* context) const {
    // AVFMT_NOFILE formats do their own I/O, so there is no file of ours to close. Closing comes
    // first because pb is read from the context.
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context->pb);
    avformat_free_context(context);
}

CodecContext openDecoder(const AVStream* stream, const std::string& name, int threads,
                         int threadType) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        throw MediaError(name, AVERROR_DECODER_NOT_FOUND);
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context)
        throw MediaError(name, AVERROR(ENOMEM));
    checkAv(avcodec_parameters_to_context(context.get(), stream->codecpar), name);
    // The codec parameters carry no time base, so the decoder is told here which unit the packets'
    // timestamps use.
    context->pkt_timebase = stream->time_base;
    // Thread settings must be in place before avcodec_open2, which sets up the threading.
    context->thread_count = threads;
    if (threadType != 0)
        context->thread_type = threadType;
    checkAv(avcodec_open2(context.get(), codec, nullptr), name);
    return context;
}

Packet makePacket() {
    Packet packet(av_packet_alloc());
    if (!packet)
        throw MediaError("Couldn’t allocate a packet", AVERROR(ENOMEM));
    return packet;
}

Frame makeFrame() {
    Frame frame(av_frame_alloc());
    if (!frame)
        throw MediaError("Couldn’t allocate a frame", AVERROR(ENOMEM));
    return frame;
}

// Every stream's discard is rewritten, so a later call can switch streams; an index matching none,
// such as -1, discards them all.
void discardAllStreamsBut(AVFormatContext* context, int streamIndex) {
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard =
            static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}
