#include "platform/media/export/reencode/audio_mixdown.h"

#include "platform/media/av/stream_time.h"
#include "platform/media/export/export_source.h"
#include "platform/media/export/reencode/reencode_codecs.h"

#include <algorithm>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

const std::string mixContext = "Couldn’t re-encode the video";
constexpr int silenceChunk = 1024;

// A resampler from the decoder's format to the encoder's.
SwrHandle openResampler(const AVCodecContext* decoder, AVCodecContext* encoder,
                        const std::string& name) {
    AVChannelLayout inputLayout{};
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inputLayout, decoder->ch_layout.nb_channels);
    else
        checkAv(av_channel_layout_copy(&inputLayout, &decoder->ch_layout), name);
    SwrContext* raw = nullptr;
    const int configured =
        swr_alloc_set_opts2(&raw, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                            &inputLayout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    SwrHandle resampler(raw);
    checkAv(configured, name);
    checkAv(swr_init(resampler.get()), name);
    return resampler;
}

} // namespace

AudioMixdown::AudioMixdown(EncoderOutput& output)
    : m_output(output), m_encoder(output.encoder()),
      m_fifo(av_audio_fifo_alloc(m_encoder->sample_fmt, m_encoder->ch_layout.nb_channels,
                                 frameSize())) {
    if (!m_fifo)
        throw MediaError(mixContext, AVERROR(ENOMEM));
}

void AudioMixdown::silenceUntil(int64_t position) {
    Frame silence = samplesFrame(silenceChunk);
    av_samples_set_silence(silence->data, 0, silenceChunk, channels(), m_encoder->sample_fmt);
    while (m_written < position) {
        const int count = static_cast<int>(std::min<int64_t>(silenceChunk, position - m_written));
        append(silence->data, count);
    }
}

void AudioMixdown::segment(const CompositionSegment& segment, const StagePipeline& pipeline) {
    const int64_t placed = streamTimestamp(segment.compositionStart, reencodedSampleTimeBase);
    const int64_t length = streamTimestamp(segment.sourceRange.duration, reencodedSampleTimeBase);
    silenceUntil(placed);
    const int64_t segmentEnd = placed + length;

    ExportSource source(segment.url, segment.sourceTrackID, MediaType::Audio);
    const std::string name = segment.url.filename().string();
    CodecContext decoder = openDecoder(source.stream(), name);
    const AVRational timeBase = source.stream()->time_base;
    const int64_t startTs = streamTimestamp(segment.sourceRange.start, timeBase);
    const int64_t endTs = streamTimestamp(segment.sourceRange.end(), timeBase);
    const AVRational sourceRate{1, decoder->sample_rate};
    const int64_t endOffset = av_rescale_q(endTs - startTs, timeBase, sourceRate);
    SwrHandle resampler = openResampler(decoder.get(), m_encoder, name);

    const int bytesPerSample = av_get_bytes_per_sample(decoder->sample_fmt);
    const bool planar = av_sample_fmt_is_planar(decoder->sample_fmt) != 0;
    int64_t expectedOffset = 0;
    auto convert = [&](const uint8_t** input, int count) {
        const int room = swr_get_out_samples(resampler.get(), count);
        if (room <= 0)
            return;
        Frame converted = samplesFrame(room);
        const int made =
            checkAv(swr_convert(resampler.get(), converted->data, room, input, count), name);
        const int64_t kept = std::min<int64_t>(made, segmentEnd - m_written);
        if (kept > 0)
            append(converted->data, static_cast<int>(kept));
    };

    Packet packet = makePacket();
    Frame frame = makeFrame();
    // Samples before the range's start or after its end are cut off each decoded frame.
    auto receive = [&] {
        for (;;) {
            const int status = avcodec_receive_frame(decoder.get(), frame.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            checkAv(status, name);
            int64_t offset = expectedOffset;
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                offset = av_rescale_q(frame->best_effort_timestamp - startTs, timeBase, sourceRate);
            expectedOffset = offset + frame->nb_samples;
            const int64_t skip = std::clamp<int64_t>(-offset, 0, frame->nb_samples);
            const int64_t keep =
                std::clamp<int64_t>(endOffset - offset, 0, frame->nb_samples) - skip;
            if (keep > 0) {
                const uint8_t* input[AV_NUM_DATA_POINTERS] = {};
                const int planes = planar ? frame->ch_layout.nb_channels : 1;
                const int64_t step =
                    skip * bytesPerSample * (planar ? 1 : frame->ch_layout.nb_channels);
                for (int plane = 0; plane < planes && plane < AV_NUM_DATA_POINTERS; ++plane)
                    input[plane] = frame->extended_data[plane] + step;
                convert(input, static_cast<int>(keep));
            }
            av_frame_unref(frame.get());
        }
    };

    source.seek(startTs);
    while (source.read(packet.get())) {
        pipeline.throwIfStopped();
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts != AV_NOPTS_VALUE && pts >= endTs)
            break;
        checkAv(avcodec_send_packet(decoder.get(), packet.get()), name);
        receive();
    }
    checkAv(avcodec_send_packet(decoder.get(), nullptr), name);
    receive();
    convert(nullptr, 0);
    // Exactly the range's length, so later segments stay in sync.
    silenceUntil(segmentEnd);
}

void AudioMixdown::finish() {
    pump(true);
    m_output.finish();
}

int AudioMixdown::channels() const {
    return m_encoder->ch_layout.nb_channels;
}

int AudioMixdown::frameSize() const {
    return m_encoder->frame_size > 0 ? m_encoder->frame_size : silenceChunk;
}

Frame AudioMixdown::samplesFrame(int count) const {
    Frame frame = makeFrame();
    frame->format = m_encoder->sample_fmt;
    frame->sample_rate = m_encoder->sample_rate;
    frame->nb_samples = count;
    checkAv(av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout), mixContext);
    checkAv(av_frame_get_buffer(frame.get(), 0), mixContext);
    return frame;
}

void AudioMixdown::append(uint8_t** data, int count) {
    if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(data), count) < count)
        throw MediaError(mixContext, AVERROR(ENOMEM));
    m_written += count;
    pump(false);
}

void AudioMixdown::pump(bool final) {
    const bool shortLast = (m_encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    while (av_audio_fifo_size(m_fifo.get()) >= frameSize() ||
           (final && av_audio_fifo_size(m_fifo.get()) > 0)) {
        const int count = std::min(av_audio_fifo_size(m_fifo.get()), frameSize());
        Frame frame = samplesFrame(final && shortLast ? count : frameSize());
        av_samples_set_silence(frame->data, 0, frame->nb_samples, channels(),
                               m_encoder->sample_fmt);
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), count) < count)
            throw MediaError(mixContext, AVERROR(EIO));
        frame->pts = m_sent;
        m_sent += frame->nb_samples;
        m_output.send(frame.get());
    }
}
