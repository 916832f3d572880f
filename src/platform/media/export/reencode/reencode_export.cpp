// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/reencode_export.h"

#include "platform/base/cancellation.h"
#include "platform/media/av/stream_time.h"
#include "platform/media/export/export_source.h"
#include "platform/media/export/movie_writer.h"
#include "platform/media/export/reencode/audio_mixdown.h"
#include "platform/media/export/reencode/encoder_output.h"
#include "platform/media/export/reencode/frame_slots.h"
#include "platform/media/export/reencode/hdr_metadata.h"
#include "platform/media/export/reencode/huge_pages.h"
#include "platform/media/export/reencode/layer_renderer.h"
#include "platform/media/export/reencode/output_video.h"
#include "platform/media/export/reencode/reencode_codecs.h"
#include "platform/media/export/reencode/stage_pipeline.h"
#include "platform/media/export/reencode/video_segment_decoder.h"
#include "platform/media/export/reencode/work_queue.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Each stage has the next one's work ready without holding more full-size pictures than
// that: the memory of a re-encoding is the encoder's, not the queues'.
constexpr size_t pictureQueueDepth = 2;
constexpr size_t frameQueueDepth = 2;

// How the video is drawn: one frame size, constant rate and colour, and for each segment
// its layer transform, the end of its slots and the light of its brightest (for HDR).
struct VideoPlan {
    CGSize renderSize;
    CMTime frameDuration;
    OutputVideo output;
    // Indexed by segment, like endSlots and peaks: planVideo adds one entry to each per segment,
    // and ScheduledPicture::segment picks from them.
    std::vector<CGAffineTransform> transforms;
    // Exclusive ends: the last one also serves as the total number of frames when progress is
    // worked out.
    std::vector<int64_t> endSlots;
    std::vector<double> peaks;
};

// A decoded picture with the number of output slots it fills.
struct ScheduledPicture {
    Frame frame;
    size_t segment = 0;
    // At least 1 for a queued picture, since decodePictures drops those that fill no slot.
    int64_t slots = 0;
};

// Samples the transform once, at `at`, and the caller uses it for the whole segment. Without a
// composition, an instruction or a layer the picture is left untransformed.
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
    // No layer belongs to the track, so the first layer's transform is used instead.
    return instruction->layerInstructions.front().transformAt(at);
}

VideoPlan planVideo(const CompositionTrack& video, const VideoComposition* composition) {
    VideoPlan plan;
    if (composition != nullptr) {
        plan.renderSize = composition->renderSize;
        plan.frameDuration = composition->frameDuration;
    } else {
        // Without a video composition the frames keep the first clip's size and rate.
        const CompositionSegment& first = video.segments().front();
        const ExportSource source(first.url, first.sourceTrackID, MediaType::Video);
        const AVStream* stream = source.stream();
        // Clearing the lowest bit rounds an odd size down to an even one, as 4:2:0 chroma needs:
        // 1921 becomes 1920.
        plan.renderSize = {static_cast<double>(stream->codecpar->width & ~1),
                           static_cast<double>(stream->codecpar->height & ~1)};
        // A stream whose average rate is unknown counts as 30 frames a second.
        const AVRational rate =
            stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : AVRational{30, 1};
        // The duration is the rate turned over: 30000/1001 frames a second gives 1001 at a
        // timescale of 30000.
        plan.frameDuration = CMTime::make(rate.den, rate.num);
    }
    // Covers both origins of the size and rate. A clip one pixel wide was rounded down to 0 above
    // and is refused here.
    if (plan.renderSize.width < 2 || plan.renderSize.height < 2 ||
        !plan.frameDuration.isNumeric() || plan.frameDuration.value <= 0)
        throw MediaError("The frame size or rate to render is not usable", AVERROR(EINVAL));
    std::vector<SourceVideo> sources;
    for (const CompositionSegment& segment : video.segments()) {
        plan.transforms.push_back(
            segmentTransform(composition, video.trackID(), segment.compositionStart));
        plan.endSlots.push_back(firstSlotAtOrAfter(segment.compositionEnd(), plan.frameDuration));
        const ExportSource source(segment.url, segment.sourceTrackID, MediaType::Video);
        // Braces: clang 14 cannot build an aggregate from parentheses.
        const SourceVideo& added = sources.emplace_back(
            SourceVideo{source.stream()->codecpar->color_trc, hdrMetadataOf(source.stream())});
        // `added` refers into the vector, so it must be used before the next emplace_back, which
        // may move the elements.
        plan.peaks.push_back(hdrPeakLight(added.hdr, added.transfer));
    }
    // Chosen only after the loop, because a single clip with another transfer changes the output
    // for all of them.
    plan.output = chooseOutputVideo(sources, static_cast<int>(plan.renderSize.height));
    return plan;
}

// Stage 1: decodes the segments in turn and decides which slots each picture fills.
void decodePictures(const CompositionTrack& video, const VideoPlan& plan,
                    const StagePipeline& pipeline, WorkQueue<ScheduledPicture>& out) {
    const double slotSeconds = plan.frameDuration.seconds();
    int64_t slot = 0;
    for (size_t index = 0; index < video.segments().size(); ++index) {
        // Each schedule starts at the slot where the previous segment's ended, so numbering runs
        // on across clips.
        SlotSchedule schedule(slot, plan.endSlots[index], slotSeconds);
        VideoSegmentDecoder decoder(video.segments()[index],
                                    [&pipeline] { pipeline.throwIfStopped(); });
        // A picture is handed on once the next one shows how long it lasts.
        std::optional<SegmentPicture> held;
        // Non-zero only while a segment's first picture is held: the slots that came before that
        // picture, which it fills too.
        int64_t heldSlots = 0;
        // Moves the held frame into the queue. A picture with no slots is dropped, as happens when
        // the source has more frames than the output; a refused push means the queue was closed by
        // a stop.
        auto handOn = [&](int64_t slots) {
            if (held && slots > 0 && !out.push({std::move(held->frame), index, slots}))
                throw CancellationError();
        };
        while (std::optional<SegmentPicture> picture = decoder.next()) {
            pipeline.throwIfStopped();
            // The count belongs to the picture before this one. If the first call gives 1 and the
            // second 3, the first picture is handed on with 1 + 3 = 4 slots.
            const int64_t filled = schedule.pictureAt(picture->time);
            if (held)
                handOn(heldSlots + filled);
            // `held` still counts as set after its frame was moved out, so only a segment's first
            // picture keeps its count. This must come before `held` is replaced.
            heldSlots = held ? 0 : filled;
            held = std::move(picture);
        }
        // The last picture has no successor to show its length, so it fills what is left of the
        // segment.
        handOn(heldSlots + schedule.end());
        slot = schedule.nextSlot();
    }
    // Lets the renderer's loop end after the last picture. When this stage throws instead, the
    // pipeline's stop callbacks close the queue.
    out.close();
}

// Stage 2: draws each picture once and hands it on for every slot it fills.
void renderPictures(const VideoPlan& plan, const StagePipeline& pipeline,
                    WorkQueue<ScheduledPicture>& in, WorkQueue<Frame>& out) {
    std::optional<LayerRenderer> renderer;
    // The properties a renderer is built for. A source may change size or pixel format in the
    // middle of a segment, so the segment's index alone is not enough.
    struct Input {
        size_t segment;
        int width;
        int height;
        int format;
        bool operator==(const Input&) const = default;
    } rendererInput{};
    int64_t slot = 0;
    while (std::optional<ScheduledPicture> picture = in.pop()) {
        pipeline.throwIfStopped();
        const AVFrame* frame = picture->frame.get();
        const Input input{picture->segment, frame->width, frame->height, frame->format};
        // The test for an empty renderer is needed as well, since rendererInput starts out as
        // zeros rather than as a real input.
        if (!renderer || input != rendererInput) {
            renderer.emplace(
                plan.transforms[input.segment], plan.renderSize, input.width, input.height,
                static_cast<AVPixelFormat>(input.format),
                RenderTarget{plan.output.colour, plan.output.depth, plan.peaks[input.segment]});
            rendererInput = input;
        }
        const Frame drawn = renderer->render(frame);
        for (int64_t n = 0; n < picture->slots; ++n) {
            // A clone shares the drawn pixels but has its own timestamp, so a picture filling
            // three slots is drawn once and sent as, say, 7, 8 and 9.
            Frame copy(av_frame_clone(drawn.get()));
            if (!copy)
                throw MediaError("Couldn’t render a frame", AVERROR(ENOMEM));
            // Counts in the encoder's time base, one frame duration per step, and is not reset
            // between segments.
            copy->pts = slot++;
            if (!out.push(std::move(copy)))
                throw CancellationError();
        }
    }
    out.close();
}

// Stage 3, beside the video: the audio of every segment, then silence to the video's end.
void mixAudio(const CompositionTrack& audio, const CMTime& videoEnd, EncoderOutput& output,
              const StagePipeline& pipeline) {
    AudioMixdown mixdown(output);
    for (const CompositionSegment& segment : audio.segments()) {
        pipeline.throwIfStopped();
        mixdown.segment(segment, pipeline);
    }
    // The video's end is given in samples: 2.5 s at 48 kHz is 120000.
    mixdown.silenceUntil(streamTimestamp(videoEnd, reencodedSampleTimeBase));
    mixdown.finish();
}

// Stage 4: encodes the frames in slot order; its progress is the export's.
void encodeVideo(WorkQueue<Frame>& in, EncoderOutput& output, int64_t totalSlots,
                 ExportProgress& progress, const StagePipeline& pipeline) {
    int64_t encoded = 0;
    while (std::optional<Frame> frame = in.pop()) {
        pipeline.throwIfStopped();
        // Picture types of the sources mean nothing to the new stream.
        (*frame)->pict_type = AV_PICTURE_TYPE_NONE;
        output.send(frame->get());
        // Frame 150 of 600 reports 0.25.
        progress.advance(static_cast<float>(++encoded) / static_cast<float>(totalSlots));
    }
    // A stop closes the queue too, which ends the loop like a normal finish. Without this check a
    // cut-off stream would be completed as if it were whole.
    pipeline.throwIfStopped();
    output.finish();
}

// Needs at least one audio segment, which the caller checks. A stream that states no channels
// counts as mono.
int firstSegmentChannels(const CompositionTrack& audio) {
    const CompositionSegment& first = audio.segments().front();
    const ExportSource source(first.url, first.sourceTrackID, MediaType::Audio);
    return std::max(source.stream()->codecpar->ch_layout.nb_channels, 1);
}

} // namespace

void exportReencoded(const ExportRequest& request, ExportProgress& progress,
                     const std::stop_token& stop) {
    const CompositionTrack* video = request.composition.videoTrack();
    if (video == nullptr || video->segments().empty())
        throw MediaError("There is no video to export", AVERROR(EINVAL));
    // Lives until the export returns, so it spans the encoders and every stage.
    const HugePagesOff ordinaryPages;
    const VideoPlan plan =
        planVideo(*video, request.videoComposition ? &*request.videoComposition : nullptr);

    MovieWriter writer(request.output, request.fileType);
    {
        // A join's movie is described as its first clip.
        const CompositionSegment& first = video->segments().front();
        const ExportSource source(first.url, first.sourceTrackID, MediaType::Video);
        writer.keepMovieMetadata(source.context()->metadata);
    }
    // Encoders have to know this before they open, because it decides where their parameter sets
    // go.
    const bool globalHeader = (writer.context()->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    AVRational frameDuration;
    // AVRational holds two ints, so the fraction is brought to lowest terms within their range:
    // 20/600 becomes 1/30.
    av_reduce(&frameDuration.num, &frameDuration.den, plan.frameDuration.value,
              plan.frameDuration.timescale, INT32_MAX);
    EncoderOutput videoOutput(openVideoEncoder(static_cast<int>(plan.renderSize.width),
                                               static_cast<int>(plan.renderSize.height),
                                               frameDuration, globalHeader, plan.output),
                              writer);
    // Both encoders and this metadata are attached to the writer before writer.open().
    if (plan.output.hdrKept())
        addHdrMetadata(videoOutput.stream(), plan.output.hdr);
    const CompositionTrack* audio = request.composition.audioTrack();
    std::optional<EncoderOutput> audioOutput;
    if (audio != nullptr && !audio->segments().empty())
        audioOutput.emplace(openAudioEncoder(firstSegmentChannels(*audio), globalHeader), writer);
    writer.open();

    // The queues are declared ahead of the pipeline because its threads refer to them: the
    // pipeline is destroyed first and joins those threads.
    WorkQueue<ScheduledPicture> decoded(pictureQueueDepth);
    WorkQueue<Frame> rendered(frameQueueDepth);
    {
        StagePipeline pipeline(stop);
        // Both callbacks are registered before any stage starts, since a failing stage walks the
        // list without a lock.
        pipeline.onStop([&] { decoded.close(); });
        pipeline.onStop([&] { rendered.close(); });
        pipeline.start([&] { decodePictures(*video, plan, pipeline, decoded); });
        pipeline.start([&] { renderPictures(plan, pipeline, decoded, rendered); });
        if (audioOutput)
            pipeline.start([&] { mixAudio(*audio, video->end(), *audioOutput, pipeline); });
        // Encoding runs here; libx264 spreads it over threads of its own.
        pipeline.run(
            [&] { encodeVideo(rendered, videoOutput, plan.endSlots.back(), progress, pipeline); });
        // Throws if any stage failed or was stopped, so writer.finish() is reached only with every
        // stage complete.
        pipeline.finish();
    }
    writer.finish();
    // Brings progress to exactly 1 even if fewer frames than planned slots were encoded.
    progress.advance(1.0f);
}
