// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Owning handles for FFmpeg objects: every library object lives in one of these, so no
// path needs manual clean-up.

#include "platform/media/av/av_handle_types.h"
#include "platform/media/av/media_error.h"

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

Packet makePacket();
Frame makeFrame();

// A decoder for the stream on `threads` threads; `name` (the file's) goes into its errors.
// `threadType` (FF_THREAD_SLICE, FF_THREAD_FRAME) limits how it splits work; 0 lets it pick.
CodecContext openDecoder(const AVStream* stream, const std::string& name, int threads,
                         int threadType = 0);

// Lets go of the data of a packet reused across reads when its scope ends.
struct PacketUnref {
    AVPacket* packet;
    ~PacketUnref() { av_packet_unref(packet); }
};

// Has the demuxer read one stream only: it skips the data of every other stream.
void discardAllStreamsBut(AVFormatContext* context, int streamIndex);
