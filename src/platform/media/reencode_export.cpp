/*
 * Renders a composition's video and audio tracks into a new H.264 and AAC movie. One thread
 * decodes the video segments in order, a second fits the pictures to the output's constant frame
 * slots and draws them, and the calling thread encodes them; bounded queues link the three. Audio,
 * when there is some, is decoded, resampled and encoded on a thread of its own, and both encoders
 * feed one writer. The stages share a PipelineState, through which a failure or a cancellation in
 * one reaches the others. The streams are added before the writer opens, and the writer finishes
 * after the threads have been joined without failure.
 */
#include "platform/media/reencode_export.h"

#include "platform/media/cancellation.h"
#include "platform/media/export_source.h"
#include "platform/media/layer_renderer.h"
#include "platform/media/stream_time.h"
#include "platform/media/work_queue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace {

// The `__extension__` keeps pedantic builds from warning about a type outside the C++ standard.
__extension__ typedef __int128 Int128;

constexpr int outputSampleRate = 48000;
// One tick is one output sample, so audio timestamps in this base are plain sample counts.
constexpr AVRational outputSampleTimeBase{1, outputSampleRate};
// Enough to keep every stage busy without holding many full-size pictures.
constexpr size_t decodedQueueDepth = 6;
constexpr size_t renderedQueueDepth = 6;
// An upper bound: openDecoder clamps the core count to 1 to 4. The lower end matters because
// hardware_concurrency may return 0, which FFmpeg would take as a request to choose the thread
// count itself.
constexpr unsigned decoderThreads = 4;

const std::string renderContext = "Couldn’t re-encode the video";

// The first failure of any stage stops every stage; the export then fails with it.
class PipelineState {
public:
    explicit PipelineState(std::stop_token stop) : m_stop(std::move(stop)) {}

    // Stages poll this between items, so a stage busy inside one decode or encode call notices a
    // stop when that call is done.
    bool stopped() const { return m_failed.load() || m_stop.stop_requested(); }
    // Throws the same CancellationError for a user's stop and for another stage's failure. A stage
    // that stops this way therefore has nothing to record, and the error that caused it stays the
    // one reported.
    void throwIfStopped() const {
        if (stopped())
            throw CancellationError();
    }
    // A null `error` stops the stages without recording a failure, which is how ~Stages uses it.
    // The error is stored before the flag is raised.
    void fail(std::exception_ptr error) {
        std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = std::move(error);
        m_failed.store(true);
    }
    // A recorded error wins over a cancellation, so an export that failed and was then cancelled
    // reports the failure. Returns normally when neither happened. Called after the threads are
    // joined, when no stage can add an error.
    void rethrowFailure() const {
        std::lock_guard lock(m_mutex);
        if (m_error)
            std::rethrow_exception(m_error);
        throwIfCancelled(m_stop);
    }

private:
    std::stop_token m_stop;
    mutable std::mutex m_mutex;
    std::exception_ptr m_error;
    std::atomic<bool> m_failed{false};
};

// The first output frame slot at or after a composition time, exactly.
int64_t firstSlotAtOrAfter(const CMTime& time, const CMTime& frameDuration) {
    // The slot is time divided by frame duration, kept as one fraction: (value / timescale) /
    // (value / timescale) becomes a cross product. 128 bits hold products that would overflow 64.
    const Int128 numerator = static_cast<Int128>(time.value) * frameDuration.timescale;
    const Int128 denominator = static_cast<Int128>(time.timescale) * frameDuration.value;
    Int128 slot = numerator / denominator;
    // Division drops the fraction, so a remainder moves on to the next slot. Half a second at
    // 1001/30000 s per frame is 30000 / 2002, which truncates to 14 and becomes 15; a time exactly
    // on a slot stays there.
    if (slot * denominator < numerator)
        ++slot;
    return static_cast<int64_t>(slot);
}

double seconds(const CMTime& time) {
    return time.seconds();
}

// Opens a decoder for a video or an audio stream. `name` is the file name that errors are reported
// under.
CodecContext openDecoder(const AVStream* stream, const std::string& name) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        throw MediaError(name, AVERROR_DECODER_NOT_FOUND);
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context)
        throw MediaError(name, AVERROR(ENOMEM));
    checkAv(avcodec_parameters_to_context(context.get(), stream->codecpar), name);
    // Tells the decoder the unit of the packets' timestamps; the codec parameters copied above
    // don't carry it.
    context->pkt_timebase = stream->time_base;
    // Decoding outruns the encoder with a few threads; each one more holds its own
    // pictures, which on many cores costs hundreds of megabytes for nothing.
    context->thread_count =
        static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, decoderThreads));
    checkAv(avcodec_open2(context.get(), codec, nullptr), name);
    return context;
}

// Writes every packet the encoder has ready.
void drainEncoder(AVCodecContext* encoder, AVStream* stream, MovieWriter& writer,
                  AVPacket* packet) {
    // EAGAIN means the encoder wants another frame first, and EOF that it has been flushed and
    // emptied. Both end the loop normally, so the same function serves after each frame and after
    // the final flush.
    for (;;) {
        const int status = avcodec_receive_packet(encoder, packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return;
        checkAv(status, renderContext);
        // One frame each at a constant rate; the last one's duration ends the track.
        if (packet->duration == 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1;
        // The muxer may choose a time base of its own when the header is written, so the stream's
        // is read here, per packet. With an encoder base of 1/30 and a stream base of 1/15360,
        // timestamp 3 becomes 1536.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        writer.write(packet);
    }
}

// A context for an encoder the library may have been built without.
CodecContext allocateEncoder(const AVCodec* codec, const char* name) {
    // Checked before allocating, because avcodec_alloc_context3 accepts a null codec and the
    // missing encoder would then show up later as a less clear error.
    if (codec == nullptr)
        throw MediaError(name, AVERROR_ENCODER_NOT_FOUND);
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context)
        throw MediaError(renderContext, AVERROR(ENOMEM));
    return context;
}

// `frameDuration` becomes the time base, so a frame's timestamp is its slot number and a duration
// of 1 is one frame. Quality is set by a constant rate factor, so no bit rate is given.
CodecContext openVideoEncoder(int width, int height, AVRational frameDuration, bool globalHeader) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    CodecContext context = allocateEncoder(codec, "libx264");
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->sample_aspect_ratio = {1, 1};
    context->time_base = frameDuration;
    context->framerate = av_inv_q(frameDuration);
    // Zero lets the encoder choose the number of threads itself.
    context->thread_count = 0;
    // Some containers keep the codec headers once in the file header and not in the stream. The
    // flag has to be set before the encoder opens, since that is when the headers are made.
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(context->priv_data, "preset", "medium", 0);
    av_opt_set(context->priv_data, "crf", "18", 0);
    av_opt_set(context->priv_data, "profile", "high", 0);
    checkAv(avcodec_open2(context.get(), codec, nullptr), renderContext);
    return context;
}

// Opening the encoder also fixes its `frame_size`, which AudioMixdown reads, so the context has to
// be open before a mixdown is built on it.
CodecContext openAudioEncoder(int channels, bool globalHeader) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    CodecContext context = allocateEncoder(codec, "aac");
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = outputSampleRate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->bit_rate = 192000;
    context->profile = FF_PROFILE_AAC_LOW;
    context->time_base = outputSampleTimeBase;
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    checkAv(avcodec_open2(context.get(), codec, nullptr), renderContext);
    return context;
}

// One video segment as the renderer sees it: the slots of the output it fills and the
// transform it is drawn with.
struct VideoSegmentPlan {
    // The segment is held by value, so a plan doesn't depend on the track's list of segments.
    CompositionSegment segment;
    CGAffineTransform transform;
    int64_t firstSlot = 0;
    int64_t endSlot = 0;
};

// An item of the decoded queue: either a picture with its time or, with `segmentEnd` set and no
// frame, the mark that a segment has no more pictures. The decoding stage fills in `segment`,
// since decodeVideoSegment doesn't know its index.
struct DecodedPicture {
    Frame frame;
    size_t segment = 0;
    double time = 0; // on the composition's timeline
    bool segmentEnd = false;
};

// Reads the stored samples of one segment from its start sync sample to the end of its
// range and hands every decoded picture within the range on.
template <class Emit>
void decodeVideoSegment(const VideoSegmentPlan& plan, PipelineState& state, Emit&& emit) {
    const CompositionSegment& segment = plan.segment;
    ExportSource source(segment.url, segment.sourceTrackID, MediaType::Video);
    const std::string name = segment.url.filename().string();
    CodecContext decoder = openDecoder(source.stream(), name);
    const AVRational timeBase = source.stream()->time_base;
    // The range is half open in stream ticks: a picture at `startTs` belongs to it, one at `endTs`
    // doesn't.
    const int64_t startTs = streamTimestamp(segment.sourceRange.start, timeBase);
    const int64_t endTs = streamTimestamp(segment.sourceRange.end(), timeBase);
    const double placedStart = seconds(segment.compositionStart);

    Packet packet = makePacket();
    Frame frame = makeFrame();
    int pictures = 0;
    // Empties the decoder after each packet sent. That also keeps the next send from being refused
    // with EAGAIN, which checkAv would turn into a failure.
    auto receive = [&] {
        for (;;) {
            const int status = avcodec_receive_frame(decoder.get(), frame.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            checkAv(status, name);
            const int64_t pts = frame->best_effort_timestamp;
            // Pictures outside the range can still come out, as they may have been decoded for
            // others that refer to them. They are dropped here and not before decoding.
            if (pts != AV_NOPTS_VALUE && pts >= startTs && pts < endTs) {
                ++pictures;
                // The clone shares the pixel buffers, so `frame` can be reused while the picture
                // waits in the queue. Its time is moved onto the composition: placed at 10 s, with
                // a start of 90000 and a base of 1/90000, timestamp 93000 lands at about 10.033 s.
                emit(DecodedPicture{Frame(av_frame_clone(frame.get())), 0,
                                    placedStart + (pts - startTs) * av_q2d(timeBase), false});
            }
            av_frame_unref(frame.get());
        }
    };

    source.seek(startTs);
    bool started = false;
    while (source.read(packet.get())) {
        state.throwIfStopped();
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Decoding has to begin at a key packet, as others refer to pictures the decoder hasn't
        // seen. Packets ahead of the first key packet at or after `startTs` are passed over,
        // including key packets the seek may have landed on earlier.
        if (!started) {
            if (!key || pts == AV_NOPTS_VALUE || pts < startTs)
                continue;
            started = true;
        }
        // Packets come in decoding order, so a non-key packet shown past the end doesn't stop the
        // loop: one after it may be shown earlier, within the range. A decoding time or a key
        // packet at or past the end does.
        if ((packet->dts != AV_NOPTS_VALUE && packet->dts >= endTs) || (key && pts >= endTs))
            break;
        checkAv(avcodec_send_packet(decoder.get(), packet.get()), name);
        receive();
    }
    // The null packet flushes out pictures the decoder held back for reordering or in its threads;
    // without it the segment would lose its last ones.
    checkAv(avcodec_send_packet(decoder.get(), nullptr), name);
    receive();
    // The rendering stage needs at least one picture to fill a segment's slots, so an empty range
    // fails here under the file's name.
    if (pictures == 0)
        throw MediaError(name, AVERROR_EOF);
}

// Decodes the audio of one segment, cut to its range, resampled to the output's format,
// and hands on exactly as many samples as the range lasts at the output rate.
class AudioMixdown {
public:
    // `encoder` must already be open, and it, `stream` and `writer` must outlive the mixdown,
    // which owns none of them. The FIFO starts at one encoder frame and grows as it is written to.
    AudioMixdown(AVCodecContext* encoder, AVStream* stream, MovieWriter& writer)
        : m_encoder(encoder), m_stream(stream), m_writer(writer),
          m_fifo(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels,
                                     encoder->frame_size > 0 ? encoder->frame_size : 1024)),
          m_packet(makePacket()) {
        if (!m_fifo)
            throw MediaError(renderContext, AVERROR(ENOMEM));
    }

    // Silence up to the output sample `position`.
    void silenceUntil(int64_t position) {
        // One silent block is made and appended as often as needed, the last time in part: from
        // 48000 to 50000 it goes in as 1024 and then 976 samples. Nothing is added when `position`
        // is already reached.
        Frame silence = samplesFrame(1024);
        av_samples_set_silence(silence->data, 0, 1024, channels(), m_encoder->sample_fmt);
        while (m_written < position) {
            const int count = static_cast<int>(std::min<int64_t>(1024, position - m_written));
            append(silence->data, count);
        }
    }

    // Call in timeline order, since samples can only be appended. The segment is first preceded by
    // silence up to its place, then decoded, trimmed at the source rate, resampled, and padded to
    // its full length.
    void segment(const CompositionSegment& segment, PipelineState& state) {
        // Both are output sample counts: a segment placed at 2 s and lasting 1.5 s has 96000 and
        // 72000, and so ends at 168000.
        const int64_t placed = streamTimestamp(segment.compositionStart, outputSampleTimeBase);
        const int64_t length = streamTimestamp(segment.sourceRange.duration, outputSampleTimeBase);
        silenceUntil(placed);
        const int64_t segmentEnd = placed + length;

        ExportSource source(segment.url, segment.sourceTrackID, MediaType::Audio);
        const std::string name = segment.url.filename().string();
        CodecContext decoder = openDecoder(source.stream(), name);
        const AVRational timeBase = source.stream()->time_base;
        const int64_t startTs = streamTimestamp(segment.sourceRange.start, timeBase);
        const int64_t endTs = streamTimestamp(segment.sourceRange.end(), timeBase);
        const AVRational sourceRate{1, decoder->sample_rate};
        // The range's length in source samples, the unit the trimming below works in. 1.5 s at
        // 44100 Hz is 66150.
        const int64_t endOffset = av_rescale_q(endTs - startTs, timeBase, sourceRate);

        AVChannelLayout inputLayout{};
        // A stream may state just its number of channels. The default layout for that number gives
        // them positions, which the resampler needs to mix them into the output's layout.
        if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inputLayout, decoder->ch_layout.nb_channels);
        else
            checkAv(av_channel_layout_copy(&inputLayout, &decoder->ch_layout), name);
        SwrContext* rawResampler = nullptr;
        const int configured = swr_alloc_set_opts2(
            &rawResampler, &m_encoder->ch_layout, m_encoder->sample_fmt, outputSampleRate,
            &inputLayout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inputLayout);
        // The handle takes ownership before the result is checked, so the resampler is freed when
        // the setup or swr_init throws.
        SwrHandle resampler(rawResampler);
        checkAv(configured, name);
        checkAv(swr_init(resampler.get()), name);

        const int bytesPerSample = av_get_bytes_per_sample(decoder->sample_fmt);
        const bool planar = av_sample_fmt_is_planar(decoder->sample_fmt) != 0;
        int64_t expectedOffset = 0;
        auto convert = [&](const uint8_t** input, int count) {
            // An upper bound that also counts samples the resampler still holds from earlier
            // calls, so the output frame is large enough for both.
            const int room = swr_get_out_samples(resampler.get(), count);
            if (room <= 0)
                return;
            Frame converted = samplesFrame(room);
            const int made =
                checkAv(swr_convert(resampler.get(), converted->data, room, input, count), name);
            // Caps the output at the segment's end, so rounding in the resampler can't push later
            // segments back.
            const int64_t kept = std::min<int64_t>(made, segmentEnd - m_written);
            if (kept > 0)
                append(converted->data, static_cast<int>(kept));
        };

        Packet packet = makePacket();
        Frame frame = makeFrame();
        auto receive = [&] {
            for (;;) {
                const int status = avcodec_receive_frame(decoder.get(), frame.get());
                if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                    return;
                checkAv(status, name);
                // The frame's position in source samples from the range's start, negative before
                // it. A frame without a timestamp is taken to follow the previous one directly.
                int64_t offset = expectedOffset;
                if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                    offset =
                        av_rescale_q(frame->best_effort_timestamp - startTs, timeBase, sourceRate);
                expectedOffset = offset + frame->nb_samples;
                // Cuts the frame at both ends of the range. At offset -300 a frame of 1024 skips
                // 300 and keeps 724; at 65536 with the range ending at 66150 it keeps the first
                // 614. A frame wholly outside gets a `keep` of 0.
                const int64_t skip = std::clamp<int64_t>(-offset, 0, frame->nb_samples);
                const int64_t keep =
                    std::clamp<int64_t>(endOffset - offset, 0, frame->nb_samples) - skip;
                if (keep > 0) {
                    const uint8_t* input[AV_NUM_DATA_POINTERS] = {};
                    const int planes = planar ? frame->ch_layout.nb_channels : 1;
                    // Planar formats have a pointer per channel, while interleaved ones keep the
                    // channels together in a single plane. Skipping 300 samples of 16-bit stereo
                    // is 600 bytes in each plane, or 1200 bytes when interleaved.
                    const int64_t step =
                        skip * bytesPerSample * (planar ? 1 : frame->ch_layout.nb_channels);
                    for (int plane = 0; plane < planes && plane < AV_NUM_DATA_POINTERS; ++plane)
                        input[plane] = frame->extended_data[plane] + step;
                    convert(input, static_cast<int>(keep));
                }
                av_frame_unref(frame.get());
            }
        };

        // Unlike video, decoding starts with whatever packet the seek lands on, and samples before
        // the range are cut off in receive().
        source.seek(startTs);
        while (source.read(packet.get())) {
            state.throwIfStopped();
            const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            // Ends at the first packet that starts at or past the range's end; a packet that
            // straddles the end is still decoded and trimmed.
            if (pts != AV_NOPTS_VALUE && pts >= endTs)
                break;
            checkAv(avcodec_send_packet(decoder.get(), packet.get()), name);
            receive();
        }
        // The order matters: the decoder's last frames go through the resampler first, and then
        // the call with null input draws out the tail the resampler still holds.
        checkAv(avcodec_send_packet(decoder.get(), nullptr), name);
        receive();
        convert(nullptr, 0);
        // Exactly the range's length, so later segments stay in sync.
        silenceUntil(segmentEnd);
    }

    // Encodes what is left, the last frame shorter when the encoder allows it.
    void finish() {
        // The FIFO has to be emptied before the null frame, after which the encoder accepts no
        // more. Call once, after the last segment.
        pump(true);
        checkAv(avcodec_send_frame(m_encoder, nullptr), renderContext);
        drainEncoder(m_encoder, m_stream, m_writer, m_packet.get());
    }

private:
    int channels() const { return m_encoder->ch_layout.nb_channels; }
    // Encoders that take frames of variable size report 0, for which 1024 is used, as in the
    // constructor.
    int frameSize() const { return m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024; }

    // Format, sample count and channel layout have to be set before av_frame_get_buffer, which
    // sizes the buffers from them. The samples are not initialised.
    Frame samplesFrame(int count) const {
        Frame frame = makeFrame();
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = outputSampleRate;
        frame->nb_samples = count;
        checkAv(av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout), renderContext);
        checkAv(av_frame_get_buffer(frame.get(), 0), renderContext);
        return frame;
    }

    // The one way into the FIFO, for silence and sound alike, which keeps `m_written` true to the
    // output timeline. Whole frames are encoded at once, so less than one stays behind.
    void append(uint8_t** data, int count) {
        if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(data), count) < count)
            throw MediaError(renderContext, AVERROR(ENOMEM));
        m_written += count;
        pump(false);
    }

    // The encoder takes whole frames only.
    void pump(bool final) {
        // Decides what happens to a remainder at the end. With 500 samples left and a frame size
        // of 1024, an encoder with this capability gets a frame of 500; another gets 1024, of
        // which the last 524 are silent.
        const bool shortLast = (m_encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        while (av_audio_fifo_size(m_fifo.get()) >= frameSize() ||
               (final && av_audio_fifo_size(m_fifo.get()) > 0)) {
            const int available = av_audio_fifo_size(m_fifo.get());
            const int count = std::min(available, frameSize());
            Frame frame = samplesFrame(final && shortLast ? count : frameSize());
            // Has to come before the read, which overwrites just the first `count` samples and
            // leaves the rest as padding.
            av_samples_set_silence(frame->data, 0, frame->nb_samples, channels(),
                                   m_encoder->sample_fmt);
            if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), count) <
                count)
                throw MediaError(renderContext, AVERROR(EIO));
            // Timestamps count the samples sent, so consecutive frames join without a gap.
            frame->pts = m_sent;
            m_sent += frame->nb_samples;
            checkAv(avcodec_send_frame(m_encoder, frame.get()), renderContext);
            drainEncoder(m_encoder, m_stream, m_writer, m_packet.get());
        }
    }

    AVCodecContext* m_encoder;
    AVStream* m_stream;
    MovieWriter& m_writer;
    AudioFifo m_fifo;
    Packet m_packet;
    // Output samples appended so far, silence included: the current position on the output
    // timeline.
    int64_t m_written = 0;
    // Samples handed to the encoder, which is also the next frame's timestamp. It trails
    // `m_written` by what is in the FIFO.
    int64_t m_sent = 0;
};

// Starts the stages and, whatever happens, stops and joins them before the export returns.
class Stages {
public:
    // The closers run more than once and from different threads, so each has to allow that.
    // `state` and whatever the closers and bodies refer to must outlive this object.
    Stages(PipelineState& state, std::vector<std::function<void()>> closers)
        : m_state(state), m_closers(std::move(closers)) {}
    // Also runs when the export leaves by an exception, even with just some stages started. The
    // stages are told to stop and the queues closed before joining, as a join on a stage still
    // waiting at a queue might not return.
    ~Stages() {
        m_state.fail(nullptr);
        closeAll();
        join();
    }
    Stages(const Stages&) = delete;
    Stages& operator=(const Stages&) = delete;

    // The body runs on a new thread, and no exception leaves it, since that would end the process.
    // A cancellation is not recorded as an error, but both endings close the queues so that the
    // neighbouring stages end too.
    template <class Body> void start(Body body) {
        m_threads.emplace_back([this, body = std::move(body)]() mutable {
            try {
                body();
            } catch (const CancellationError&) {
                closeAll();
            } catch (...) {
                m_state.fail(std::current_exception());
                closeAll();
            }
        });
    }
    // Can be called again: threads already joined are passed over, which lets the destructor
    // follow an explicit join.
    void join() {
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }
    void closeAll() {
        for (const auto& close : m_closers)
            close();
    }

private:
    PipelineState& m_state;
    std::vector<std::function<void()>> m_closers;
    std::vector<std::thread> m_threads;
};

// The transform is taken at the one time `at`, and the caller passes a segment's start, so it
// holds for the whole segment. Without a layer for the track, the instruction's first layer is
// used; without layers or an instruction, the picture is drawn untransformed.
CGAffineTransform segmentTransform(const VideoComposition* composition, int trackID,
                                   const CMTime& at) {
    if (composition == nullptr)
        return CGAffineTransform::identity();
    const VideoCompositionInstruction* instruction = composition->instructionAt(at);
    if (instruction == nullptr || instruction->layerInstructions.empty())
        return CGAffineTransform::identity();
    for (const VideoCompositionLayerInstruction& layer : instruction->layerInstructions)
        if (layer.trackID() == trackID)
            return layer.transformAt(at);
    return instruction->layerInstructions.front().transformAt(at);
}

} // namespace

void exportReencoded(const ExportRequest& request, ExportProgress& progress,
                     const std::stop_token& stop) {
    const CompositionTrack* video = request.composition.videoTrack();
    if (video == nullptr || video->segments().empty())
        throw MediaError("There is no video to export", AVERROR(EINVAL));
    const VideoComposition* composition =
        request.videoComposition ? &*request.videoComposition : nullptr;

    CGSize renderSize;
    CMTime frameDuration;
    {
        // The source is opened just to read its size and rate, and is closed again at the end of
        // this block.
        const CompositionSegment& first = video->segments().front();
        const ExportSource source(first.url, first.sourceTrackID, MediaType::Video);
        const AVStream* stream = source.stream();
        // Without a video composition the frames keep the first clip's size and rate.
        renderSize = {static_cast<double>(stream->codecpar->width & ~1),
                      static_cast<double>(stream->codecpar->height & ~1)};
        AVRational rate =
            stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : AVRational{30, 1};
        // A frame's duration is the rate turned over: 30000/1001 frames per second gives
        // 1001/30000 s. Without a known average rate, 30 frames per second is assumed.
        frameDuration = CMTime::make(rate.den, rate.num);
        if (composition != nullptr) {
            renderSize = composition->renderSize;
            frameDuration = composition->frameDuration;
        }
    }
    const int width = static_cast<int>(renderSize.width);
    const int height = static_cast<int>(renderSize.height);
    // The duration is a divisor in firstSlotAtOrAfter, so zero has to be refused before the plans
    // are made.
    if (width < 2 || height < 2 || !frameDuration.isNumeric() || frameDuration.value <= 0)
        throw MediaError("The frame size or rate to render is not usable", AVERROR(EINVAL));

    // A segment's end and the next one's start go through the same rounding, so adjoining segments
    // share a boundary slot number with no slot lost or filled twice. An end at 1.01 s with 1/25 s
    // frames gives 26 for both.
    std::vector<VideoSegmentPlan> plans;
    for (const CompositionSegment& segment : video->segments())
        plans.push_back({segment,
                         segmentTransform(composition, video->trackID(), segment.compositionStart),
                         firstSlotAtOrAfter(segment.compositionStart, frameDuration),
                         firstSlotAtOrAfter(segment.compositionEnd(), frameDuration)});
    const int64_t totalSlots = plans.back().endSlot;
    const double slotSeconds = seconds(frameDuration);

    MovieWriter writer(request.output, request.fileType);
    // Asked before the encoders are opened, because they need the answer at that point.
    const bool globalHeader = (writer.context()->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    AVRational encoderTimeBase;
    // The duration's value may be wider than the int fields of an AVRational. It is reduced to
    // lowest terms, and approximated if it still doesn't fit.
    av_reduce(&encoderTimeBase.num, &encoderTimeBase.den, frameDuration.value,
              frameDuration.timescale, INT32_MAX);
    CodecContext videoEncoder = openVideoEncoder(width, height, encoderTimeBase, globalHeader);
    AVStream* videoStream = writer.addEncodedStream(videoEncoder.get());

    const CompositionTrack* audio = request.composition.audioTrack();
    const bool hasAudio = audio != nullptr && !audio->segments().empty();
    CodecContext audioEncoder;
    AVStream* audioStream = nullptr;
    if (hasAudio) {
        // The first audio segment sets the channel count for the whole output; segments with
        // another count are converted to it by their resampler.
        const CompositionSegment& first = audio->segments().front();
        const ExportSource source(first.url, first.sourceTrackID, MediaType::Audio);
        const int channels = std::max(source.stream()->codecpar->ch_layout.nb_channels, 1);
        audioEncoder = openAudioEncoder(channels, globalHeader);
        audioStream = writer.addEncodedStream(audioEncoder.get());
    }
    // The file header describes the streams, so both have to be added before this, and no packet
    // may be written until it is done.
    writer.open();

    // The state and the queues are declared ahead of `stages`, so they are destroyed after its
    // threads have been joined.
    PipelineState state(stop);
    WorkQueue<DecodedPicture> decoded(decodedQueueDepth);
    WorkQueue<Frame> rendered(renderedQueueDepth);
    {
        Stages stages(state, {[&] { decoded.close(); }, [&] { rendered.close(); }});

        stages.start([&] {
            for (size_t index = 0; index < plans.size(); ++index) {
                decodeVideoSegment(plans[index], state, [&](DecodedPicture picture) {
                    picture.segment = index;
                    // A refused push means the queue was closed because the export is stopping.
                    // Throwing unwinds decodeVideoSegment and ends the stage quietly.
                    if (!decoded.push(std::move(picture)))
                        throw CancellationError();
                });
                // Marks the segment's end, so that the renderer fills its remaining slots with the
                // last picture before the next segment's pictures arrive.
                if (!decoded.push(DecodedPicture{nullptr, index, 0, true}))
                    throw CancellationError();
            }
            decoded.close();
        });

        stages.start([&] {
            // Runs on across segments and is never reset, so output timestamps rise by one per
            // frame. A gap between segments is filled with the first picture of the later one.
            int64_t slot = 0;
            Frame held;         // the latest picture of the current segment
            Frame heldRendered; // `held` as drawn, made when first needed
            std::optional<LayerRenderer> renderer;
            auto emit = [&](size_t index) {
                if (!held)
                    throw MediaError(plans[index].segment.url.filename().string(), AVERROR_EOF);
                // A picture shown in several slots is drawn once, and each slot gets a clone that
                // shares the pixels but has its own timestamp.
                if (!heldRendered) {
                    if (!renderer)
                        renderer.emplace(plans[index].transform, renderSize, held->width,
                                         held->height, static_cast<AVPixelFormat>(held->format));
                    heldRendered = renderer->render(held.get());
                }
                Frame out(av_frame_clone(heldRendered.get()));
                if (!out)
                    throw MediaError(renderContext, AVERROR(ENOMEM));
                out->pts = slot++;
                if (!rendered.push(std::move(out)))
                    throw CancellationError();
            };
            // A picture is held until the next one shows how long it lasts. With slots of 0.04 s
            // and pictures at 0 and 0.09 s, slots 0 and 1 have their middles at 0.02 and 0.06 and
            // show the first; slot 2, at 0.10, shows the second. A picture replaced before a slot
            // needs it is not drawn at all.
            while (std::optional<DecodedPicture> picture = decoded.pop()) {
                state.throwIfStopped();
                const VideoSegmentPlan& plan = plans[picture->segment];
                if (picture->segmentEnd) {
                    // No later picture will come to release these slots, so the last one is
                    // repeated to the segment's end.
                    while (slot < plan.endSlot)
                        emit(picture->segment);
                    held.reset();
                    heldRendered.reset();
                    // The next segment may have another transform and picture size, so its
                    // renderer is made afresh.
                    renderer.reset();
                    continue;
                }
                // Each slot shows the latest picture due by half a frame after it.
                while (slot < plan.endSlot &&
                       slot * slotSeconds + slotSeconds / 2 < picture->time) {
                    // The segment's first picture comes later than this slot's middle, so it also
                    // fills the slots before it. Moving it leaves `picture->frame` empty, and the
                    // step after the loop then keeps the held one.
                    if (!held) {
                        held = std::move(picture->frame);
                        heldRendered.reset();
                    }
                    emit(picture->segment);
                }
                if (picture->frame) {
                    // The renderer is built for one picture size and format. The comparison has to
                    // come before `held` is replaced, as it holds the old values.
                    if (held && renderer &&
                        (picture->frame->width != held->width ||
                         picture->frame->height != held->height ||
                         picture->frame->format != held->format))
                        renderer.reset();
                    held = std::move(picture->frame);
                    heldRendered.reset();
                }
            }
            rendered.close();
        });

        if (hasAudio)
            stages.start([&] {
                // Audio packets are written from this thread while the calling thread writes video
                // packets to the same writer.
                AudioMixdown mixdown(audioEncoder.get(), audioStream, writer);
                for (const CompositionSegment& segment : audio->segments()) {
                    state.throwIfStopped();
                    mixdown.segment(segment, state);
                }
                // Pads the audio to the end of the video when its segments stop earlier; longer
                // audio is left as it is.
                mixdown.silenceUntil(streamTimestamp(video->end(), outputSampleTimeBase));
                mixdown.finish();
            });

        // Encoding runs here; libx264 spreads it over every core.
        try {
            Packet packet = makePacket();
            int64_t encoded = 0;
            while (std::optional<Frame> frame = rendered.pop()) {
                state.throwIfStopped();
                // Picture types of the sources mean nothing to the new stream.
                (*frame)->pict_type = AV_PICTURE_TYPE_NONE;
                checkAv(avcodec_send_frame(videoEncoder.get(), frame->get()), renderContext);
                drainEncoder(videoEncoder.get(), videoStream, writer, packet.get());
                // Counts frames sent to the encoder against the slots planned, so audio work
                // doesn't show in the progress.
                progress.advance(static_cast<float>(++encoded) / static_cast<float>(totalSlots));
            }
            // The loop also ends when a failing stage has closed the queue. The check keeps a
            // cut-short video from being flushed as if it were complete.
            state.throwIfStopped();
            checkAv(avcodec_send_frame(videoEncoder.get(), nullptr), renderContext);
            drainEncoder(videoEncoder.get(), videoStream, writer, packet.get());
        } catch (const CancellationError&) {
        } catch (...) {
            // Recording the error is what stops the audio stage, which uses no queue and learns of
            // it through the state.
            state.fail(std::current_exception());
        }
        // When encoding stopped early, the decoding and rendering stages may still be at work on
        // the queues, so these are closed before the join. After a normal end this changes
        // nothing, and the join waits for the audio.
        stages.closeAll();
        stages.join();
        // The threads report errors through the state alone, so this is where a failure or a
        // cancellation becomes the export's own exception.
        state.rethrowFailure();
    }
    // Reached with both encoders flushed and their packets handed to the writer.
    writer.finish();
    progress.advance(1.0f);
}
