// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// An independent look at media files through libavformat and libavcodec directly, for
// checking what the export wrote without going through our own reader.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/av/av_handles.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

namespace media_probe {

struct Packet {
    int stream = -1;
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 0;
    AVRational timeBase{0, 1};
    bool key = false;
    bool discard = false; // stored but hidden by the file's edit list
    uint64_t hash = 0;    // of the packet's bytes
    size_t size = 0;

    double ptsSeconds() const { return pts * av_q2d(timeBase); }
    double dtsSeconds() const { return dts * av_q2d(timeBase); }
    double endSeconds() const { return (pts + duration) * av_q2d(timeBase); }
};

struct Stream {
    int index = -1;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    std::string codec;   // "h264"
    std::string tag;     // "avc1"
    std::string profile; // "High"
    std::string pixelFormat;
    AVRational timeBase{0, 1};
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int frameSize = 0; // samples in every packet, where the codec fixes it (AAC: 1024)
    int64_t bitRate = 0;
    AVRational frameRate{0, 1};     // average
    AVRational realFrameRate{0, 1}; // the lowest rate at which every picture falls on a tick
    double duration = 0;            // seconds the stream is shown, after edit lists
    std::optional<std::array<int32_t, 9>> displayMatrix;
    AVRational sampleAspect{0, 1}; // the container's when it has one, as players take it
    std::string colorPrimaries;    // "bt709", "unknown"
    std::string colorTransfer;
    std::string colorSpace;
    std::string fieldOrder; // "progressive", "tt", "unknown"
    // Mastering display and light level data ('mdcv', 'clli'), as the demuxer read them.
    std::vector<uint8_t> masteringDisplay;
    std::vector<uint8_t> contentLightLevel;
    std::map<std::string, std::string> metadata; // the track's: "language", "handler_name"
};

struct Chapter {
    double start = 0; // seconds
    double end = 0;
    std::string title;
};

struct File {
    std::string majorBrand;                      // "qt  " for QuickTime, "isom" and kin for MPEG-4
    std::map<std::string, std::string> metadata; // the movie's, by key
    std::vector<Chapter> chapters;
    std::vector<Stream> streams;
    std::vector<Packet> packets; // storage order, every stream

    // The first stream of that type, or -1.
    int streamOf(AVMediaType type) const;
    std::vector<Packet> packetsOf(int stream) const;
};

File probe(const std::filesystem::path& file);

// The packets of the file's first stream of `type`, in storage order, shown at a pts in
// [start, end) seconds (none the edit list hides): what a copy of that range holds.
std::vector<Packet> packetsShownWithin(const std::filesystem::path& file, AVMediaType type,
                                       double start, double end);

// One decoded picture as 8-bit luma, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    double time = 0;
    int64_t pts = 0;   // the presentation time the decoder gave the frame, in the stream's base
    uint64_t hash = 0; // of every plane's pixels as decoded
    std::vector<uint8_t> luma;

    uint8_t at(int x, int y) const { return luma[static_cast<size_t>(y) * width + x]; }
    double meanLuma(int left, int top, int right, int bottom) const;
};

// The decoded pictures of the first video stream in presentation order, at the indices
// asked for (all when empty), with the decoder's error count.
struct Decoded {
    int frames = 0;
    int errors = 0;
    std::vector<Picture> pictures;
};
Decoded decodeVideo(const std::filesystem::path& file, const std::vector<int>& wanted = {});

// The structural similarity of two pictures' luma of one size (1 when equal), over 8x8
// windows.
double ssim(const Picture& a, const Picture& b);

// The file's first stream of `type`, with a decoder opened for it.
struct Decoding {
    InputFormatContext context;
    const AVStream* stream = nullptr;
    CodecContext decoder;
};
Decoding openDecoding(const std::filesystem::path& file, AVMediaType type);

// Errors that the ffmpeg command line prints while decoding the whole file; empty when
// it decodes cleanly.
std::string ffmpegDecodeErrors(const std::filesystem::path& file);

} // namespace media_probe
