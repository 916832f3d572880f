// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/reencode_codecs.h"

#include "platform/media/export/reencode/colour_conversion.h"

#include <algorithm>
#include <sched.h>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

namespace {

const std::string encodeContext = "Couldn’t re-encode the video";

// Decoding runs several times faster than the encoder: a second thread covers heavier
// sources, and every further one holds pictures of its own for nothing.
constexpr int decoderThreads = 2;

// x264 keeps a picture and its reconstruction per frame thread (about 21 MB at 1080p) and by
// default runs one and a half threads per core: a gigabyte on a 16-core machine. Its default
// stands on small machines, where the extra threads hide the waits between frames; beyond
// about a dozen, more threads buy little speed at 1080p, each at the price of its pictures.
constexpr int encoderFrameThreads = 13;
// Frames the rate control looks ahead (x264's medium looks at 40, each a picture of its own
// held); ten keep the macroblock tree's gain at a quarter of the memory.
constexpr const char* encoderLookahead = "10";

// A context for an encoder the library may have been built without.
CodecContext allocateEncoder(const AVCodec* codec, const char* name) {
    if (codec == nullptr)
        throw MediaError(name, AVERROR_ENCODER_NOT_FOUND);
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context)
        throw MediaError(encodeContext, AVERROR(ENOMEM));
    return context;
}

} // namespace

int usableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(CPU_COUNT(&allowed), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

CodecContext openDecoder(const AVStream* stream, const std::string& name) {
    return openDecoder(stream, name, std::min(usableProcessors(), decoderThreads));
}

CodecContext openVideoEncoder(int width, int height, AVRational frameDuration, bool globalHeader,
                              const OutputVideo& output) {
    const char* name = output.hdrKept() ? "libx265" : "libx264";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    CodecContext context = allocateEncoder(codec, name);
    context->width = width;
    context->height = height;
    context->pix_fmt = output.hdrKept() ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
    context->sample_aspect_ratio = {1, 1};
    const VideoColour& colour = output.colour;
    context->color_primaries = static_cast<AVColorPrimaries>(colour.primaries);
    context->color_trc = static_cast<AVColorTransferCharacteristic>(colour.transfer);
    context->colorspace = static_cast<AVColorSpace>(colour.matrix);
    context->color_range = AVCOL_RANGE_MPEG;
    // Interlaced sources are drawn from one field each: nothing here is woven.
    context->field_order = AV_FIELD_PROGRESSIVE;
    context->time_base = frameDuration;
    context->framerate = av_inv_q(frameDuration);
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (output.hdrKept()) {
        // x265 sizes its own thread pool to the cores; its frame threads default to a few.
        std::string options = std::string("log-level=error:rc-lookahead=") + encoderLookahead;
        if (const std::string hdr = x265HdrOptions(output.hdr); !hdr.empty())
            options += ":" + hdr;
        av_opt_set(context->priv_data, "preset", "medium", 0);
        av_opt_set(context->priv_data, "crf", "20", 0);
        av_opt_set(context->priv_data, "profile", "main10", 0);
        av_opt_set(context->priv_data, "x265-params", options.c_str(), 0);
        checkAv(avcodec_open2(context.get(), codec, nullptr), encodeContext);
        return context;
    }
    context->thread_count = std::clamp(usableProcessors() * 3 / 2, 1, encoderFrameThreads);
    av_opt_set(context->priv_data, "preset", "medium", 0);
    av_opt_set(context->priv_data, "crf", "18", 0);
    av_opt_set(context->priv_data, "profile", "high", 0);
    av_opt_set(context->priv_data, "rc-lookahead", encoderLookahead, 0);
    checkAv(avcodec_open2(context.get(), codec, nullptr), encodeContext);
    return context;
}

CodecContext openAudioEncoder(int channels, bool globalHeader) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    CodecContext context = allocateEncoder(codec, "aac");
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = reencodedSampleRate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->bit_rate = 192000;
    context->profile = FF_PROFILE_AAC_LOW;
    context->time_base = reencodedSampleTimeBase;
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    checkAv(avcodec_open2(context.get(), codec, nullptr), encodeContext);
    return context;
}
