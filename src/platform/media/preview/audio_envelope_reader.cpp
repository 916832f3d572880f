// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/preview/audio_envelope_reader.h"

#include "platform/base/cancellation.h"
#include "platform/media/av/av_handles.h"
#include "platform/media/input/asset.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// Splits a span of audio into pieces, decodes each on a thread of its own and folds the samples
// into one shared row of low/high columns. readAudioEnvelope clamps the request, fills the columns
// with NaN, starts the threads and waits, handing out snapshots as it goes. Each EnvelopeSegment
// seeks, decodes and passes its frames to add(), which cuts them to the piece and merges their
// peaks under the shared mutex. A failure in one piece stops the others, and is rethrown on the
// calling thread once the threads have joined.
constexpr float unknown = std::numeric_limits<float>::quiet_NaN();
// Shorter pieces would spend more on opening the file than on decoding.
constexpr double shortestSegment = 5.0;

// The lowest and highest value of samples [from, to) over every channel, as −1…1.
template <typename Sample>
void peaksOf(const AVFrame& frame, bool planar, int channels, int from, int to, double scale,
             double offset, float& low, float& high) {
    // Planar audio keeps each channel in its own buffer, read one sample at a time. Packed audio
    // interleaves them in buffer 0, so with two channels, channel 1 starts one sample in and moves
    // two at a time.
    for (int channel = 0; channel < channels; ++channel) {
        const auto* data =
            reinterpret_cast<const Sample*>(frame.extended_data[planar ? channel : 0]);
        const int step = planar ? 1 : channels;
        const Sample* sample = data + static_cast<ptrdiff_t>(from) * step + (planar ? 0 : channel);
        for (int i = from; i < to; ++i, sample += step) {
            // For unsigned 8-bit the offset moves silence to zero: 0 gives (0 − 128) / 128 = −1
            // and 255 gives 0.992.
            const auto value = static_cast<float>((static_cast<double>(*sample) - offset) * scale);
            // The argument order matters for float input: compared with a NaN sample, std::min and
            // std::max return their first argument, so the bounds stay as they were.
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
}

// Widens `low` and `high` by the samples in [from, to). The packed variant of the format picks the
// sample type, so one case serves both layouts. A format not listed leaves both bounds untouched,
// which add() detects.
void peaksOfFrame(const AVFrame& frame, int from, int to, float& low, float& high) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int channels = frame.ch_layout.nb_channels;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return peaksOf<uint8_t>(frame, planar, channels, from, to, 1.0 / 128, 128, low, high);
    case AV_SAMPLE_FMT_S16:
        return peaksOf<int16_t>(frame, planar, channels, from, to, 1.0 / 32768, 0, low, high);
    case AV_SAMPLE_FMT_S32:
        return peaksOf<int32_t>(frame, planar, channels, from, to, 1.0 / 2147483648.0, 0, low,
                                high);
    case AV_SAMPLE_FMT_S64:
        return peaksOf<int64_t>(frame, planar, channels, from, to, 1.0 / 9223372036854775808.0, 0,
                                low, high);
    case AV_SAMPLE_FMT_FLT:
        return peaksOf<float>(frame, planar, channels, from, to, 1, 0, low, high);
    case AV_SAMPLE_FMT_DBL:
        return peaksOf<double>(frame, planar, channels, from, to, 1, 0, low, high);
    default:
        return;
    }
}

// The envelope every segment adds to, and what the waiting thread needs to know.
struct SharedEnvelope {
    // Guards the envelope, the count and the failure while the reading threads run.
    std::mutex mutex;
    std::condition_variable changed;
    AudioEnvelope envelope;
    int finished = 0;
    std::exception_ptr failure;
    // Tells whether `failure` is a cancellation, which a later real error may replace.
    bool failureIsCancellation = false;
};

// One piece of the span, [from, to) seconds, read from its own demuxer.
class EnvelopeSegment {
public:
    // Keeps references to the request and the shared envelope, so both must outlive the segment.
    // Columns must be at least 1 and the duration positive, which the caller's clamped copy
    // ensures: 60 s over 600 columns gives 0.1 s each.
    EnvelopeSegment(const AudioEnvelopeRequest& request, double from, double to,
                    SharedEnvelope& shared)
        : m_request(request), m_from(from), m_to(to), m_shared(shared),
          m_columnSeconds(request.duration / request.columns) {}

    // Decodes packet by packet until the first one at or past the piece's end, then drains the
    // decoder so that frames it still holds are counted too.
    void read(Asset asset, const std::function<void()>& eachUnit, const std::stop_token& stop) {
        const std::string name = asset.url().filename().string();
        const int index = asset.audioTracks().front().trackID;
        AVFormatContext* context = asset.formatContext();
        AVStream* stream = context->streams[index];
        discardAllStreamsBut(context, index);
        CodecContext decoder = openDecoder(stream, name, 1);
        // Must be set before seekBefore(), which divides by it.
        m_tick = av_q2d(stream->time_base);
        seekBefore(context, stream, m_from);

        Packet packet = makePacket();
        Frame frame = makeFrame();
        bool ended = false;
        while (!ended) {
            // Runs outside the shared lock, so a callback that blocks to pause this piece does not
            // hold up the others.
            if (eachUnit)
                eachUnit();
            throwIfCancelled(stop);
            av_packet_unref(packet.get());
            const int status = av_read_frame(context, packet.get());
            if (status == AVERROR_EOF) {
                ended = true;
            } else {
                checkAv(status, name);
                if (packet->stream_index != index)
                    continue;
                const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                // The packet that starts at or past the end is not decoded: `ended` makes the send
                // below pass null, which starts the drain. A packet with no timestamp cannot end
                // the piece.
                ended = ts != AV_NOPTS_VALUE && ts * m_tick >= m_to;
            }
            // A damaged packet costs its own samples only.
            avcodec_send_packet(decoder.get(), ended ? nullptr : packet.get());
            for (;;) {
                const int received = avcodec_receive_frame(decoder.get(), frame.get());
                // EAGAIN means the decoder wants another packet, EOF that the drain is over.
                if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                    break;
                if (received < 0)
                    break;
                add(*frame, static_cast<double>(stream->codecpar->sample_rate));
                av_frame_unref(frame.get());
            }
        }
    }

private:
    // Lands one packet before `seconds`, so the decoder has what overlaps into it.
    void seekBefore(AVFormatContext* context, AVStream* stream, double seconds) {
        if (seconds <= m_request.start)
            return; // a fresh demuxer starts at the first packet
        const AVCodecParameters& parameters = *stream->codecpar;
        // One packet of 1024 samples at 48 kHz lasts about 0.0213 s. Codecs with no fixed frame
        // size get 0.05 s instead.
        const double packetSeconds = parameters.frame_size > 0 && parameters.sample_rate > 0
                                         ? double(parameters.frame_size) / parameters.sample_rate
                                         : 0.05;
        // Rounding down, together with the backward flag, puts the target at or before the wanted
        // time, not after it.
        const auto ts = static_cast<int64_t>(std::floor((seconds - packetSeconds) / m_tick));
        av_seek_frame(context, stream->index, ts, AVSEEK_FLAG_BACKWARD);
    }

    // Cuts a frame to the piece and to the requested span, then walks the rest in runs that each
    // fall in one column.
    void add(const AVFrame& frame, double sampleRate) {
        if (frame.nb_samples <= 0 || sampleRate <= 0)
            return;
        const int64_t pts = frame.best_effort_timestamp;
        // A frame without a timestamp is taken to follow directly on the one before.
        const double begins = pts != AV_NOPTS_VALUE ? pts * m_tick : m_next;
        // Moved on before the range test, so frames dropped as pre-roll still advance the clock.
        m_next = begins + frame.nb_samples / sampleRate;
        // Only this segment's own samples: those before it are pre-roll.
        const double from = std::max({begins, m_from, m_request.start});
        const double to = std::min({m_next, m_to, m_request.start + m_request.duration});
        if (!(from < to))
            return;
        // The first sample at or after `from`. The 1e-6 absorbs rounding noise: 480.0000000001
        // must give 480, not 481.
        int sample = std::clamp(static_cast<int>(std::ceil((from - begins) * sampleRate - 1e-6)), 0,
                                frame.nb_samples);
        const int last = std::clamp(static_cast<int>(std::ceil((to - begins) * sampleRate - 1e-6)),
                                    0, frame.nb_samples);
        // Two neighbouring pieces can share the column their border falls in, so reading its old
        // peaks and storing the merged ones has to be one locked step.
        std::lock_guard lock(m_shared.mutex);
        AudioEnvelope& envelope = m_shared.envelope;
        while (sample < last) {
            const double at = begins + sample / sampleRate;
            // Rounding at the very end of the span could give an index one past the last column,
            // hence the clamp.
            const auto column =
                std::clamp(static_cast<long>(std::floor((at - m_request.start) / m_columnSeconds)),
                           0L, static_cast<long>(envelope.columns()) - 1);
            const double columnEnd = m_request.start + (column + 1) * m_columnSeconds;
            // With 0.25 s columns from 0, a frame of 1024 samples beginning at 0.1875 s at 8 kHz
            // puts samples 0 to 499 in column 0 and the rest in column 1. The lower bound of
            // sample + 1 keeps the loop advancing when rounding puts the column's end at the
            // current sample.
            const int runEnd =
                std::clamp(static_cast<int>(std::ceil((columnEnd - begins) * sampleRate - 1e-6)),
                           sample + 1, last);
            float low = envelope.known(column) ? envelope.low[column] : 1.0f;
            float high = envelope.known(column) ? envelope.high[column] : -1.0f;
            const bool wasKnown = envelope.known(column);
            float runLow = std::numeric_limits<float>::infinity();
            float runHigh = -std::numeric_limits<float>::infinity();
            peaksOfFrame(frame, sample, runEnd, runLow, runHigh);
            // The bounds are still crossed when no usable sample was found. The column is then
            // left as it was rather than filled with infinities.
            if (runLow <= runHigh) {
                envelope.low[column] = wasKnown ? std::min(low, runLow) : runLow;
                envelope.high[column] = wasKnown ? std::max(high, runHigh) : runHigh;
            }
            sample = runEnd;
        }
    }

    const AudioEnvelopeRequest& m_request;
    double m_from;
    double m_to;
    SharedEnvelope& m_shared;
    double m_columnSeconds;
    double m_tick = 0;
    // Where the next frame begins, in seconds, if it carries no timestamp.
    double m_next = 0;
};

} // namespace

std::optional<AudioEnvelope> readAudioEnvelope(const AudioEnvelopeRequest& request,
                                               const AudioEnvelopeCallbacks& callbacks,
                                               std::stop_token stop) {
    throwIfCancelled(stop);
    // Opened on the calling thread so that a file without audio is answered before a thread
    // starts. The first piece then takes over this asset instead of opening the file again.
    Asset first = Asset::open(request.url);
    if (first.audioTracks().empty())
        return std::nullopt;
    SharedEnvelope shared;
    AudioEnvelope& envelope = shared.envelope;
    envelope.start = request.start;
    // Keeps the column width above zero, since add() divides by it.
    envelope.duration = std::max(request.duration, 1e-3);
    const auto columns = static_cast<size_t>(std::max(request.columns, 1));
    envelope.low.assign(columns, unknown);
    envelope.high.assign(columns, unknown);
    AudioEnvelopeRequest span = request;
    span.duration = envelope.duration;
    span.columns = static_cast<int>(columns);

    // With up to four pieces allowed, 60 s gives four, 12 s gives two, and 3 s rounds down to zero
    // and is raised to one.
    const int segments = std::clamp(static_cast<int>(span.duration / shortestSegment), 1,
                                    std::max(request.segments, 1));
    // The readers watch this one source, which both the caller's stop and a failure in any piece
    // trigger.
    std::stop_source stopAll;
    std::stop_callback linked(stop, [&] { stopAll.request_stop(); });
    std::vector<EnvelopeSegment> pieces;
    pieces.reserve(static_cast<size_t>(segments));
    // Each piece's end is computed by the same expression as the next one's start, so no gap opens
    // between them: 60 s in four gives borders at 15, 30 and 45. The last piece has no end of its
    // own, and add() clips it to the span.
    for (int i = 0; i < segments; ++i)
        pieces.emplace_back(span, span.start + span.duration * i / segments,
                            i + 1 == segments ? std::numeric_limits<double>::infinity()
                                              : span.start + span.duration * (i + 1) / segments,
                            shared);
    {
        // The jthreads join when this block ends, so the failure and the envelope can be read
        // after it without the lock.
        std::vector<std::jthread> threads;
        threads.reserve(pieces.size());
        for (int i = 0; i < segments; ++i)
            threads.emplace_back([&, i,
                                  opened = i == 0 ? std::optional<Asset>(std::move(first))
                                                  : std::nullopt]() mutable {
                // An exception that left the thread function would terminate the program, so it is
                // stored for the calling thread.
                try {
                    pieces[i].read(opened ? std::move(*opened) : Asset::open(span.url),
                                   callbacks.eachUnit, stopAll.get_token());
                } catch (const CancellationError&) {
                    std::lock_guard lock(shared.mutex);
                    if (!shared.failure) {
                        shared.failure = std::current_exception();
                        shared.failureIsCancellation = true;
                    }
                } catch (...) {
                    std::lock_guard lock(shared.mutex);
                    // A real failure says more than the stop it caused in the others.
                    if (!shared.failure || shared.failureIsCancellation) {
                        shared.failure = std::current_exception();
                        shared.failureIsCancellation = false;
                    }
                }
                // The handlers' own locks are released by now, as the mutex cannot be locked twice
                // by one thread. The count rises after a failure too, or the waiting loop would
                // not end.
                std::lock_guard lock(shared.mutex);
                if (shared.failure)
                    stopAll.request_stop();
                ++shared.finished;
                shared.changed.notify_all();
            });

        std::unique_lock lock(shared.mutex);
        while (shared.finished < segments) {
            shared.changed.wait_for(lock, std::chrono::milliseconds(100));
            if (shared.finished < segments && callbacks.progress && !shared.failure) {
                // The callback gets a copy with the mutex released, so a slow one does not block
                // the readers in add().
                AudioEnvelope snapshot = envelope;
                lock.unlock();
                callbacks.progress(snapshot);
                lock.lock();
            }
        }
    }
    if (shared.failure)
        std::rethrow_exception(shared.failure);
    // A stop that arrives after the last piece has finished still counts as a cancellation.
    throwIfCancelled(stop);
    // Set only here, so the snapshots sent earlier say the envelope is incomplete.
    envelope.complete = true;
    if (callbacks.progress)
        callbacks.progress(envelope);
    // `envelope` is a reference, so without the explicit move both vectors would be copied.
    return std::move(envelope);
}
