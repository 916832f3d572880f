// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The owning handles of FFmpeg objects, declared without the libraries' headers, so that
// a class can hold them while its header stays free of FFmpeg. av_handles.h has the rest.

#include <memory>

struct AVAudioFifo;
struct AVBufferPool;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

struct InputFormatDeleter {
    void operator()(AVFormatContext* context) const;
};
// An output context owns its I/O too: closing it closes the file.
struct OutputFormatDeleter {
    void operator()(AVFormatContext* context) const;
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const;
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const;
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const;
};
struct SwsContextDeleter {
    void operator()(SwsContext* context) const;
};
struct SwrContextDeleter {
    void operator()(SwrContext* context) const;
};
// Buffers still out keep the pool alive: it goes once the last of them comes back.
struct BufferPoolDeleter {
    void operator()(AVBufferPool* pool) const;
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const;
};

using InputFormatContext = std::unique_ptr<AVFormatContext, InputFormatDeleter>;
using OutputFormatContext = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using SwsHandle = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrHandle = std::unique_ptr<SwrContext, SwrContextDeleter>;
using BufferPool = std::unique_ptr<AVBufferPool, BufferPoolDeleter>;
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
