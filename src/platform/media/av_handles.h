/*
 * Pairs FFmpeg types with the library calls that free them, as deleters bound into unique_ptr
 * aliases. A handle can thus be moved but not copied, and an empty one calls nothing. Input and
 * output handles hold the same AVFormatContext type but end differently, so a context must go into
 * the handle that matches how it was opened.
 */
#pragma once

// Owning handles for FFmpeg objects: every library object lives in one of these, so no
// path needs manual clean-up.

#include "platform/media/media_error.h"

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

struct InputFormatDeleter {
    // The library's free functions that take a pointer's address null only this parameter;
    // unique_ptr looks after its own pointer.
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// An output context owns its I/O too: closing it closes the file.
struct OutputFormatDeleter {
    void operator()(AVFormatContext* context) const;
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct SwsContextDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct SwrContextDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FilterGraphDeleter {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using InputFormatContext = std::unique_ptr<AVFormatContext, InputFormatDeleter>;
using OutputFormatContext = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using SwsHandle = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrHandle = std::unique_ptr<SwrContext, SwrContextDeleter>;
using FilterGraph = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// Neither function returns an empty handle: a failed allocation throws MediaError with ENOMEM, so
// callers need no null check.
Packet makePacket();
Frame makeFrame();
