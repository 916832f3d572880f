// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/audio_mixdown.h"

#include "platform/media/av/stream_time.h"
#include "platform/media/export/export_source.h"
#include "platform/media/export/reencode/reencode_codecs.h"

#include <algorithm>
#include <functional>
#include <string>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

// Turns the timeline's segments into one unbroken run of encoder samples. Before a segment,
// silence fills the gap up to its place; SegmentAudio then decodes, trims and resamples the
// source, and its sink appends each run to a shared FIFO, with silence making up any shortfall.
// Each append pumps whole frames from the FIFO to the encoder. m_written counts samples put into
// the FIFO and decides placement, while m_sent counts samples sent and gives the timestamps.
// Neither goes back, so segments must come in timeline order, and finish() comes last.
const std::string mixContext = "Couldn’t re-encode the video";
constexpr int silenceChunk = 1024;

// A resampler from the decoder's format to the encoder's.
SwrHandle openResampler(const AVCodecContext* decoder, AVCodecContext* encoder,
                        const std::string& name) {
    AVChannelLayout inputLayout{};
    // A decoder may know how many channels it has but not their arrangement. The resampler needs a
    // real layout, so the default one for that count is used: two channels become stereo.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inputLayout, decoder->ch_layout.nb_channels);
    else
        checkAv(av_channel_layout_copy(&inputLayout, &decoder->ch_layout), name);
    SwrContext* raw = nullptr;
    const int configured =
        swr_alloc_set_opts2(&raw, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                            &inputLayout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    // The layout is released and the raw context gets its owner before either check can throw, so
    // a failed setup leaks neither.
    av_channel_layout_uninit(&inputLayout);
    SwrHandle resampler(raw);
    checkAv(configured, name);
    checkAv(swr_init(resampler.get()), name);
    return resampler;
}

// A frame for `count` samples in the encoder's format.
Frame encoderSamplesFrame(const AVCodecContext* encoder, int count) {
    Frame frame = makeFrame();
    frame->format = encoder->sample_fmt;
    frame->sample_rate = encoder->sample_rate;
    frame->nb_samples = count;
    checkAv(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), mixContext);
    // The buffer is sized from the format, layout and sample count set above, so they must come
    // first. Its samples start out undefined; the caller fills them.
    checkAv(av_frame_get_buffer(frame.get(), 0), mixContext);
    return frame;
}

// One segment's source audio: decoded, cut to the segment's source range and resampled to
// the encoder's format. Samples before the range's start or after its end are cut off
// each decoded frame.
class SegmentAudio {
public:
    // Takes each run of converted samples, in the encoder's format.
    using Sink = std::function<void(uint8_t** data, int count)>;

    // Members initialise in the order they are declared, and later ones read earlier ones: the
    // decoder needs m_source, and m_endOffset needs both timestamps and m_sourceRate. Keep the
    // declarations in this order.
    SegmentAudio(const CompositionSegment& segment, AVCodecContext* encoder)
        : m_source(segment.url, segment.sourceTrackID, MediaType::Audio),
          m_name(segment.url.filename().string()),
          m_decoder(openDecoder(m_source.stream(), m_name)),
          m_timeBase(m_source.stream()->time_base),
          m_startTs(streamTimestamp(segment.sourceRange.start, m_timeBase)),
          m_endTs(streamTimestamp(segment.sourceRange.end(), m_timeBase)),
          m_sourceRate{1, m_decoder->sample_rate},
          m_endOffset(av_rescale_q(m_endTs - m_startTs, m_timeBase, m_sourceRate)),
          m_encoder(encoder), m_resampler(openResampler(m_decoder.get(), encoder, m_name)),
          m_bytesPerSample(av_get_bytes_per_sample(m_decoder->sample_fmt)),
          m_planar(av_sample_fmt_is_planar(m_decoder->sample_fmt) != 0) {}

    // Reads the range through to its end, then drains the decoder and the resampler.
    // Looks at `pipeline` once per packet.
    void decode(const StagePipeline& pipeline, const Sink& sink) {
        Packet packet = makePacket();
        m_source.seek(m_startTs);
        while (m_source.read(packet.get())) {
            pipeline.throwIfStopped();
            const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            // Packets with no timestamp at all are still decoded. A packet that starts before the
            // end but runs past it is decoded too, and keepInRange trims it.
            if (pts != AV_NOPTS_VALUE && pts >= m_endTs)
                break;
            // receive() empties the decoder after each packet, so the next send isn't turned away
            // with EAGAIN.
            checkAv(avcodec_send_packet(m_decoder.get(), packet.get()), m_name);
            receive(sink);
        }
        // The null packet makes the decoder give up its delayed frames. The resampler is flushed
        // only after those have gone through it, as they too leave samples in its buffer.
        checkAv(avcodec_send_packet(m_decoder.get(), nullptr), m_name);
        receive(sink);
        convert(nullptr, 0, sink);
    }

private:
    void receive(const Sink& sink) {
        for (;;) {
            const int status = avcodec_receive_frame(m_decoder.get(), m_frame.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            checkAv(status, m_name);
            keepInRange(*m_frame, sink);
            av_frame_unref(m_frame.get());
        }
    }

    void keepInRange(const AVFrame& frame, const Sink& sink) {
        // Offsets count samples at the source's rate from the range's start. A frame without a
        // timestamp is taken to follow directly on the one before it.
        int64_t offset = m_expectedOffset;
        if (frame.best_effort_timestamp != AV_NOPTS_VALUE)
            offset =
                av_rescale_q(frame.best_effort_timestamp - m_startTs, m_timeBase, m_sourceRate);
        m_expectedOffset = offset + frame.nb_samples;
        // For 1024 samples at offset -300 with m_endOffset at 500, skip is 300, the clamp to the
        // end gives 800, and 500 samples are kept. A frame wholly before the start or after the
        // end comes out as 0.
        const int64_t skip = std::clamp<int64_t>(-offset, 0, frame.nb_samples);
        const int64_t keep = std::clamp<int64_t>(m_endOffset - offset, 0, frame.nb_samples) - skip;
        if (keep <= 0)
            return;
        const uint8_t* input[AV_NUM_DATA_POINTERS] = {};
        const int planes = m_planar ? frame.ch_layout.nb_channels : 1;
        // Planar audio has a plane per channel, while interleaved audio holds all channels in one.
        // Skipping 300 samples of 16-bit stereo steps 600 bytes in each plane, or 1200 in the
        // single one.
        const int64_t step = skip * m_bytesPerSample * (m_planar ? 1 : frame.ch_layout.nb_channels);
        for (int plane = 0; plane < planes && plane < AV_NUM_DATA_POINTERS; ++plane)
            input[plane] = frame.extended_data[plane] + step;
        convert(input, static_cast<int>(keep), sink);
    }

    void convert(const uint8_t** input, int count, const Sink& sink) {
        // An upper bound that includes what the resampler has buffered, so one call can deliver
        // everything; swr_convert returns the true count. A null input with count 0 flushes the
        // resampler.
        const int room = swr_get_out_samples(m_resampler.get(), count);
        if (room <= 0)
            return;
        Frame converted = encoderSamplesFrame(m_encoder, room);
        const int made =
            checkAv(swr_convert(m_resampler.get(), converted->data, room, input, count), m_name);
        sink(converted->data, made);
    }

    ExportSource m_source;
    std::string m_name;
    CodecContext m_decoder;
    AVRational m_timeBase;
    int64_t m_startTs;
    int64_t m_endTs;
    AVRational m_sourceRate;
    int64_t m_endOffset;
    AVCodecContext* m_encoder;
    SwrHandle m_resampler;
    int m_bytesPerSample;
    bool m_planar;
    int64_t m_expectedOffset = 0;
    Frame m_frame = makeFrame();
};

} // namespace

// frameSize() reads m_encoder, which is therefore declared before m_fifo. The size is only a
// starting one, as the FIFO grows when written to.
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
    // append() advances m_written, which ends the loop. 2500 missing samples go in as 1024, 1024
    // and 452; a position already passed adds nothing.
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
    SegmentAudio audio(segment, m_encoder);
    audio.decode(pipeline, [&](uint8_t** data, int count) {
        // Resampled audio can run over the segment's length. With 100 samples left, a run of 1024
        // is cut to 100, and runs after that are dropped.
        const int64_t kept = std::min<int64_t>(count, segmentEnd - m_written);
        if (kept > 0)
            append(data, static_cast<int>(kept));
    });
    // Exactly the range's length, so later segments stay in sync.
    silenceUntil(segmentEnd);
}

// The FIFO's remainder must reach the encoder before the flush, since a flushed encoder takes no
// more frames.
void AudioMixdown::finish() {
    pump(true);
    m_output.finish();
}

int AudioMixdown::channels() const {
    return m_encoder->ch_layout.nb_channels;
}

int AudioMixdown::frameSize() const {
    // An encoder that reports 0 sets no frame size of its own, so the silence chunk's length
    // serves instead.
    return m_encoder->frame_size > 0 ? m_encoder->frame_size : silenceChunk;
}

Frame AudioMixdown::samplesFrame(int count) const {
    return encoderSamplesFrame(m_encoder, count);
}

void AudioMixdown::append(uint8_t** data, int count) {
    if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(data), count) < count)
        throw MediaError(mixContext, AVERROR(ENOMEM));
    m_written += count;
    pump(false);
}

// With 1500 samples queued and frames of 1024, pump(false) sends one frame and leaves 476.
// pump(true) then sends those as a frame of 476 if the encoder takes a short last frame, or else
// as 1024 with 548 samples of silence.
void AudioMixdown::pump(bool final) {
    const bool shortLast = (m_encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    while (av_audio_fifo_size(m_fifo.get()) >= frameSize() ||
           (final && av_audio_fifo_size(m_fifo.get()) > 0)) {
        const int count = std::min(av_audio_fifo_size(m_fifo.get()), frameSize());
        Frame frame = samplesFrame(final && shortLast ? count : frameSize());
        // The read below fills only `count` samples, so the silence has to be there first to pad a
        // full-sized last frame.
        av_samples_set_silence(frame->data, 0, frame->nb_samples, channels(),
                               m_encoder->sample_fmt);
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), count) < count)
            throw MediaError(mixContext, AVERROR(EIO));
        frame->pts = m_sent;
        m_sent += frame->nb_samples;
        m_output.send(frame.get());
    }
}
