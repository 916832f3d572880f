// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handle_types.h"
#include "platform/media/input/asset.h"
#include "platform/media/types/cm_time.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct AVStream;

// One picture of a filmstrip: packed RGBA rows, upright as the clip is shown.
struct Thumbnail {
    CMTime time; // the keyframe it shows
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width × height × 4 bytes, top row first
};

// Pictures of a clip's keyframes, small, for a filmstrip. Each keyframe is decoded on its
// own, once: sent alone to a freshly flushed decoder, which is then drained, so nothing
// before or after it is read or decoded. The decoder splits pictures over slice threads
// only: frame threads would only delay a single picture. Opens the file read-only and
// keeps it open for every picture asked of it; one reader is one decoder.
class KeyframeThumbnailReader {
public:
    // The first video track of the file, scaled to `pixelHeight` rows. Throws MediaError
    // when the file cannot be read or has no video.
    KeyframeThumbnailReader(const std::filesystem::path& url, int pixelHeight);
    ~KeyframeThumbnailReader();
    KeyframeThumbnailReader(const KeyframeThumbnailReader&) = delete;
    KeyframeThumbnailReader& operator=(const KeyframeThumbnailReader&) = delete;

    // The picture of the keyframe at `time` (a presentation time of the track, as listed
    // by inspection); when no keyframe lies exactly there, the first one after it, or the
    // last of the file. Throws MediaError.
    Thumbnail read(const CMTime& time);

    // The width of every picture this reader makes, from the track's display shape.
    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }

private:
    // The key packet to show for `timestamp`, read into m_packet; false when there is none.
    bool findKeyPacket(int64_t timestamp);
    Thumbnail scaled(const CMTime& time);

    std::string m_name;
    Asset m_asset;
    AVStream* m_stream = nullptr;
    CGAffineTransform m_transform;
    CodecContext m_decoder;
    Packet m_packet;
    Packet m_fallback;
    Frame m_frame;
    SwsHandle m_scaler;
    int m_width = 0;  // upright
    int m_height = 0; // upright
};
