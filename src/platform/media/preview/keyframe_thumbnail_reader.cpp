// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/preview/keyframe_thumbnail_reader.h"

#include "platform/media/av/av_handles.h"
#include "platform/media/av/stream_time.h"

#include <algorithm>
#include <cmath>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// A quarter turn or a mirror keeps the picture's pixels on a grid; anything else (a
// shear, a free angle) is shown unturned.
bool turnsOnGrid(const CGAffineTransform& t) {
    auto unit = [](double v) { return v == 0 || v == 1 || v == -1; };
    return unit(t.a) && unit(t.b) && unit(t.c) && unit(t.d) && std::abs(t.a * t.d - t.b * t.c) == 1;
}

// With both diagonal terms zero, the shown x comes from the stored y alone, as in a quarter turn,
// so width and height change places.
bool swapsSides(const CGAffineTransform& t) {
    return t.a == 0 && t.d == 0;
}

// A very narrow picture could round to a width of 0, which could not be scaled into.
int roundedAtLeastOne(double value) {
    return std::max(1, static_cast<int>(std::lround(value)));
}

} // namespace

// Fixes the track, the decoder and the upright thumbnail size once, and every read() then reuses
// them. Throws when there is no video track or its size is not positive.
KeyframeThumbnailReader::KeyframeThumbnailReader(const std::filesystem::path& url, int pixelHeight)
    : m_name(url.filename().string()), m_asset(Asset::open(url)), m_packet(makePacket()),
      m_fallback(makePacket()), m_frame(makeFrame()) {
    if (m_asset.videoTracks().empty())
        throw MediaError(m_name, AVERROR_STREAM_NOT_FOUND);
    const AssetTrack& track = m_asset.videoTracks().front();
    // Borrowed from the asset's format context, so it is valid only while m_asset is.
    m_stream = m_asset.formatContext()->streams[track.trackID];
    m_transform = turnsOnGrid(track.preferredTransform) ? track.preferredTransform
                                                        : CGAffineTransform::identity();
    discardAllStreamsBut(m_asset.formatContext(), track.trackID);
    // Slice threads share the work within one picture, whereas frame threads need several pictures
    // in flight and a read sends only one. hardware_concurrency() may return 0, hence the lower
    // bound.
    m_decoder = openDecoder(
        m_stream, m_name, static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)),
        FF_THREAD_SLICE);
    // An open GOP's keyframe decodes completely on its own; without this the decoder
    // would hold it back as if pictures before it were missing.
    m_decoder->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;

    const AVCodecParameters& parameters = *m_stream->codecpar;
    if (parameters.width <= 0 || parameters.height <= 0)
        throw MediaError(m_name, AVERROR_INVALIDDATA);
    const AVRational aspect = parameters.sample_aspect_ratio;
    // An unset aspect counts as square pixels. A 720×576 picture with 16:15 pixels is shown as
    // 768×576, so a height of 144 gives a width of 192.
    const double pixelAspect = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0;
    double shownWidth = parameters.width * pixelAspect;
    double shownHeight = parameters.height;
    // Must come before the width is worked out: 1920×1080 under a quarter turn is shown as
    // 1080×1920, so a height of 160 gives a width of 90.
    if (swapsSides(m_transform))
        std::swap(shownWidth, shownHeight);
    m_height = std::max(1, pixelHeight);
    m_width = roundedAtLeastOne(m_height * shownWidth / shownHeight);
}

KeyframeThumbnailReader::~KeyframeThumbnailReader() = default;

// Leaves in m_packet the first keyframe shown at or after `timestamp`, or the last one read if the
// file ends first. With keyframes at 0, 2 and 4 s, a request for 2.5 s gives 4, and so does one
// for 5 s. False means no keyframe was read at all.
bool KeyframeThumbnailReader::findKeyPacket(int64_t timestamp) {
    AVFormatContext* context = m_asset.formatContext();
    // When the seek is refused, reading is sent back to timestamp 0.
    if (av_seek_frame(context, m_stream->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(context, m_stream->index, 0, AVSEEK_FLAG_BACKWARD);
    bool haveFallback = false;
    av_packet_unref(m_fallback.get());
    for (;;) {
        av_packet_unref(m_packet.get());
        const int status = av_read_frame(context, m_packet.get());
        if (status == AVERROR_EOF)
            break;
        checkAv(status, m_name);
        if (m_packet->stream_index != m_stream->index || !(m_packet->flags & AV_PKT_FLAG_KEY))
            continue;
        const int64_t pts = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        if (pts != AV_NOPTS_VALUE && pts >= timestamp)
            return true;
        // The seek may land a keyframe early (decode times lie before presentation times);
        // the last one before the time stands in at the end of the file.
        av_packet_unref(m_fallback.get());
        // Moving hands over the data without a copy and leaves m_packet blank. The target has to
        // be unreferenced first, since the move overwrites it without freeing what it held.
        av_packet_move_ref(m_fallback.get(), m_packet.get());
        haveFallback = true;
    }
    if (!haveFallback)
        return false;
    av_packet_unref(m_packet.get());
    av_packet_move_ref(m_packet.get(), m_fallback.get());
    return true;
}

// Finds the keyframe, decodes it alone and scales it. The thumbnail carries the keyframe's own
// time, which may differ from the one asked for.
Thumbnail KeyframeThumbnailReader::read(const CMTime& time) {
    const int64_t timestamp = streamTimestamp(time, m_stream->time_base);
    if (timestamp == AV_NOPTS_VALUE || !findKeyPacket(timestamp))
        throw MediaError(m_name, AVERROR_EOF);
    // Taken now because the packet is released before the picture is scaled.
    const int64_t shownTs = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;

    // The keyframe alone, then the end: the decoder gives its picture and nothing else.
    avcodec_flush_buffers(m_decoder.get());
    checkAv(avcodec_send_packet(m_decoder.get(), m_packet.get()), m_name);
    av_packet_unref(m_packet.get());
    // The null packet starts the drain, so the decoder gives up the picture at once instead of
    // waiting for more input.
    checkAv(avcodec_send_packet(m_decoder.get(), nullptr), m_name);
    bool got = false;
    for (;;) {
        av_frame_unref(m_frame.get());
        const int status = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (status == AVERROR_EOF)
            break;
        checkAv(status, m_name);
        got = true;
        break;
    }
    if (!got)
        throw MediaError(m_name, AVERROR_INVALIDDATA);
    Thumbnail picture = scaled(timeFromStream(shownTs, m_stream->time_base));
    av_frame_unref(m_frame.get());
    // Takes the decoder out of its drained state, in which it would refuse the next packet. The
    // flush before decoding does the same when an earlier read threw before reaching this point.
    avcodec_flush_buffers(m_decoder.get());
    return picture;
}

// Scales m_frame in its stored orientation first, then moves the pixels upright if the track is
// turned.
Thumbnail KeyframeThumbnailReader::scaled(const CMTime& time) {
    const AVFrame& frame = *m_frame;
    const bool swap = swapsSides(m_transform);
    // For a 90×160 thumbnail of a turned track, the scaler's target is 160×90.
    const int storedWidth = swap ? m_height : m_width;
    const int storedHeight = swap ? m_width : m_height;
    // sws_getCachedContext either reuses the context it is given or frees it, so ownership must be
    // released first; otherwise reset() would free it a second time.
    m_scaler.reset(sws_getCachedContext(
        m_scaler.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        storedWidth, storedHeight, AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr));
    if (!m_scaler)
        throw MediaError(m_name, AVERROR(EINVAL));
    // The picture's own matrix and range, so that colours match the preview's.
    const int matrix = frame.colorspace == AVCOL_SPC_UNSPECIFIED
                           ? (frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601)
                           : static_cast<int>(frame.colorspace);
    // Set for each picture, since the matrix and range come from the frame. The output is full
    // range, with brightness left at 0 and contrast and saturation at 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(m_scaler.get(), sws_getCoefficients(matrix),
                             frame.color_range == AVCOL_RANGE_JPEG, sws_getCoefficients(matrix), 1,
                             0, 1 << 16, 1 << 16);

    // Four bytes per RGBA pixel with no padding between rows, which the index arithmetic below
    // relies on.
    std::vector<uint8_t> stored(static_cast<size_t>(storedWidth) * storedHeight * 4);
    uint8_t* planes[4] = {stored.data(), nullptr, nullptr, nullptr};
    int strides[4] = {storedWidth * 4, 0, 0, 0};
    sws_scale(m_scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);

    Thumbnail picture;
    picture.time = time;
    picture.width = m_width;
    picture.height = m_height;
    if (m_transform.isIdentity()) {
        picture.rgba = std::move(stored);
        return picture;
    }
    // Each stored pixel's centre goes through the track matrix to its upright place.
    picture.rgba.resize(stored.size());
    // Turning about the origin can give negative coordinates, and subtracting the box's corner
    // brings them back to start at 0, whatever the matrix's translation.
    const CGRect box =
        m_transform.apply(CGRect{{0, 0}, {double(storedWidth), double(storedHeight)}});
    for (int y = 0; y < storedHeight; ++y)
        for (int x = 0; x < storedWidth; ++x) {
            // With x' = −y and y' = x on 160×90, the box starts at x = −90. Pixel (0, 0) has its
            // centre at (0.5, 0.5), which goes to (−0.5, 0.5) and so to column 89, row 0. Its
            // corner would give column 90, outside the picture.
            const CGPoint p = m_transform.apply(CGPoint{x + 0.5, y + 0.5});
            const int ux =
                std::clamp(static_cast<int>(std::floor(p.x - box.origin.x)), 0, m_width - 1);
            const int uy =
                std::clamp(static_cast<int>(std::floor(p.y - box.origin.y)), 0, m_height - 1);
            std::copy_n(&stored[(static_cast<size_t>(y) * storedWidth + x) * 4], 4,
                        &picture.rgba[(static_cast<size_t>(uy) * m_width + ux) * 4]);
        }
    return picture;
}
