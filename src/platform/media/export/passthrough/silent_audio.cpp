// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/silent_audio.h"

#include "platform/media/av/media_error.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

// Produces encoded AAC silence that a source track's own decoder configuration can decode. Opening
// sets up an encoder from the source's parameters and gives null unless its extradata matches byte
// for byte. Each call of next then drains a packet or feeds one more silent frame, until the
// sample count runs out and the encoder is flushed.
std::unique_ptr<SilentAudio> SilentAudio::open(const AVCodecParameters& source, AVRational timeBase,
                                               int64_t duration) {
    if (source.codec_id != AV_CODEC_ID_AAC ||
        (source.profile != FF_PROFILE_AAC_LOW && source.profile != FF_PROFILE_UNKNOWN) ||
        source.sample_rate <= 0 || source.ch_layout.nb_channels <= 0 || duration <= 0)
        return nullptr;
    const AVCodec* codec = avcodec_find_encoder(source.codec_id);
    if (codec == nullptr || codec->sample_fmts == nullptr)
        return nullptr;
    CodecContext encoder(avcodec_alloc_context3(codec));
    if (!encoder)
        throw MediaError(outputFileContext, AVERROR(ENOMEM));
    encoder->sample_rate = source.sample_rate;
    // A description that names only the channel count means the usual layout of that many.
    if (source.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&encoder->ch_layout, source.ch_layout.nb_channels);
    else
        checkAv(av_channel_layout_copy(&encoder->ch_layout, &source.ch_layout), outputFileContext);
    encoder->sample_fmt = codec->sample_fmts[0];
    encoder->time_base = {1, source.sample_rate};
    encoder->profile = FF_PROFILE_AAC_LOW;
    // Without this flag the encoder need not fill extradata, which the comparison below depends
    // on.
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return nullptr;
    // Packets decode under the source's description only when it is the one they need.
    if (encoder->extradata_size != source.extradata_size ||
        !std::equal(encoder->extradata, encoder->extradata + encoder->extradata_size,
                    source.extradata))
        return nullptr;
    // Rounding up keeps the silence from falling short: 1001 ticks of 1/30000 at 48000 Hz are
    // 1601.6 samples, so 1602 are encoded.
    const int64_t samples = av_rescale_q_rnd(duration, timeBase, encoder->time_base,
                                             static_cast<AVRounding>(AV_ROUND_UP));
    return std::unique_ptr<SilentAudio>(new SilentAudio(std::move(encoder), timeBase, samples));
}

SilentAudio::SilentAudio(CodecContext encoder, AVRational timeBase, int64_t samples)
    : m_encoder(std::move(encoder)), m_timeBase(timeBase), m_samplesLeft(samples) {}

bool SilentAudio::next(AVPacket* packet) {
    // The encoder is asked for output before it is given input. EAGAIN means it needs more, so one
    // frame goes in and the loop asks again; one frame may yield no packet yet.
    for (;;) {
        const int received = avcodec_receive_packet(m_encoder.get(), packet);
        if (received == 0) {
            av_packet_rescale_ts(packet, m_encoder->time_base, m_timeBase);
            packet->time_base = m_timeBase;
            return true;
        }
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN))
            checkAv(received, outputFileContext);
        if (m_samplesLeft <= 0) {
            if (m_flushed)
                return false;
            // A null frame starts draining and may be sent only once; the packets still held back
            // come out on the next turns, ending with AVERROR_EOF.
            m_flushed = true;
            checkAv(avcodec_send_frame(m_encoder.get(), nullptr), outputFileContext);
            continue;
        }
        Frame frame = makeFrame();
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_encoder->sample_rate;
        checkAv(av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout),
                outputFileContext);
        // The last frame may be shorter: 1602 samples at a frame size of 1024 go in as 1024 and
        // then 578.
        frame->nb_samples = static_cast<int>(std::min<int64_t>(
            m_samplesLeft, m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024));
        // The buffer is sized from the format, channel layout and sample count, so those are set
        // first. Its contents start undefined and must be filled with silence.
        checkAv(av_frame_get_buffer(frame.get(), 0), outputFileContext);
        checkAv(av_samples_set_silence(frame->data, 0, frame->nb_samples,
                                       frame->ch_layout.nb_channels,
                                       static_cast<AVSampleFormat>(frame->format)),
                outputFileContext);
        // The encoder's time base is one sample, so the running sample count serves directly as
        // the timestamp.
        frame->pts = m_nextPts;
        m_nextPts += frame->nb_samples;
        m_samplesLeft -= frame->nb_samples;
        checkAv(avcodec_send_frame(m_encoder.get(), frame.get()), outputFileContext);
    }
}
