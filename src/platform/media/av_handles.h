#pragma once

// Owning handles for FFmpeg objects: every library object lives in one of these, so no
// path needs manual clean-up.

#include <cstddef>
#include <memory>
#include <stdexcept>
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

// A failure reported by FFmpeg, with its own message ("Invalid data found when processing
// input"), and the file or step it concerns.
class MediaError : public std::runtime_error {
public:
    MediaError(const std::string& context, int code);
    explicit MediaError(const std::string& message);
    int code() const { return m_code; }

private:
    int m_code = 0;
};

// The most the media libraries may take in one allocation, for the whole process (the
// player shares the libraries). It is set before main runs. No real file needs more: the
// sample tables of a 2-hour 4K file are a few MB, a decoded 8K picture about 50 MB; only
// crafted headers ask for hundreds of MB at once, and they now get ENOMEM instead.
inline constexpr size_t maxMediaAllocation = size_t{256} << 20;

// FFmpeg's text for an error code.
std::string avErrorText(int code);
// Throws MediaError for a negative FFmpeg status; returns the status otherwise.
int checkAv(int status, const std::string& context);

struct InputFormatDeleter {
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

Packet makePacket();
Frame makeFrame();
