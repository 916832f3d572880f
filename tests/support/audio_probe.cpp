// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/audio_probe.h"

#include "support/media_probe.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace audio_probe {

namespace {

// Sample `i` of the frame's first channel, as a float from -1 to 1.
float sampleAt(const AVFrame& frame, int i) {
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame.format));
    const int channels = frame.ch_layout.nb_channels;
    // Planar formats give each channel its own plane, so data[0] holds the first channel alone.
    // Interleaved ones mix the channels: in stereo, sample 3 of the first channel is at index 6.
    const int at = planar ? i : i * channels;
    switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame.format))) {
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(frame.data[0])[at];
    case AV_SAMPLE_FMT_DBL:
        return static_cast<float>(reinterpret_cast<const double*>(frame.data[0])[at]);
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(frame.data[0])[at] / 32768.0f;
    case AV_SAMPLE_FMT_S32:
        return static_cast<float>(reinterpret_cast<const int32_t*>(frame.data[0])[at] /
                                  2147483648.0);
    default:
        throw std::runtime_error("an audio sample format the probe does not read");
    }
}

} // namespace

Sound decodeAudio(const std::filesystem::path& file) {
    media_probe::Decoding opened = media_probe::openDecoding(file, AVMEDIA_TYPE_AUDIO);
    AVFormatContext* context = opened.context.get();
    const AVStream* stream = opened.stream;
    const int index = stream->index;
    // The context, stream and decoder pointers are borrowed from `opened`, which has to outlive
    // the decoding below.
    AVCodecContext* decoder = opened.decoder.get();

    Sound sound;
    sound.sampleRate = decoder->sample_rate;
    bool first = true;
    ::Packet packet(av_packet_alloc());
    ::Frame frame(av_frame_alloc());
    auto receive = [&] {
        // One packet can yield several frames or none, so this takes frames until the decoder
        // returns a negative code, which also covers needing more input and the end of the stream.
        while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
            const int64_t at = frame->best_effort_timestamp;
            if (first && at != AV_NOPTS_VALUE)
                sound.start = at * av_q2d(stream->time_base);
            // A frame stamped after the samples so far starts there, with silence before
            // it, as a player that keeps to the timestamps plays it.
            if (!first && at != AV_NOPTS_VALUE) {
                // The frame's place, counted in samples from the start of the sound. At 48000 Hz
                // with a start of 0, a frame stamped 0.5 s belongs at 24000; if 1024 samples are
                // held, zeros fill the gap up to there.
                const double offset =
                    (at * av_q2d(stream->time_base) - sound.start) * sound.sampleRate;
                // The one-sample slack keeps timestamp rounding from inserting silence. A frame
                // stamped earlier than the samples held is simply appended, so nothing already
                // decoded is overwritten.
                if (offset > static_cast<double>(sound.samples.size()) + 1)
                    sound.samples.resize(static_cast<size_t>(std::llround(offset)), 0.0f);
            }
            first = false;
            for (int i = 0; i < frame->nb_samples; ++i)
                sound.samples.push_back(sampleAt(*frame, i));
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(context, packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet.get()) >= 0)
            receive();
        av_packet_unref(packet.get());
    }
    // A null packet puts the decoder into draining mode; without it, frames it still holds back
    // would be missing from the end.
    avcodec_send_packet(decoder, nullptr);
    receive();
    return sound;
}

std::vector<double> onsets(const Sound& sound, float threshold, double quiet) {
    std::vector<double> found;
    const size_t quietSamples = static_cast<size_t>(quiet * sound.sampleRate);
    size_t below = quietSamples; // the start counts as quiet
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        // The absolute value makes negative peaks count as loud too.
        if (std::fabs(sound.samples[i]) < threshold) {
            ++below;
            continue;
        }
        // Only a loud sample after a long enough quiet run is an onset. With 0.1 s at 48000 Hz
        // that is 4800 samples, so the brief dips where a click's wave crosses zero do not report
        // it again.
        if (below >= quietSamples)
            found.push_back(sound.seconds(i));
        below = 0;
    }
    return found;
}

} // namespace audio_probe
