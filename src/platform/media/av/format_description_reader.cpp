// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/format_description_reader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <cstdint>
#include <cstring>

namespace {

// A field of enumeration type as the file's bytes left it: a damaged or newer file may
// hold a number the enumeration does not name, and reading the field as the enumeration
// would then be undefined. Copying its bytes reads it as the integer it is.
template <typename Field> int32_t storedValue(const Field& field) {
    // The copy below fills exactly one int32_t, so a field of another size must not compile.
    static_assert(sizeof(Field) == sizeof(int32_t));
    int32_t value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

// A value the enumeration names (0 up to `count`) as it is; any other as `unspecified`,
// so that two files with the same unknown value still describe the same format.
int32_t namedOr(int32_t value, int32_t count, int32_t unspecified) {
    // The upper bound is exclusive: with a count of 3, 2 stays 2, while 3 and -1 become
    // `unspecified`.
    return value >= 0 && value < count ? value : unspecified;
}

} // namespace

// The bytes are reversed at the end: 'avc1' arrives as 0x31637661, with 'a' (0x61) lowest, and
// leaves as 0x61766331. A tag of 0 stays 0.
FourCharCode mediaSubtypeOf(const AVCodecParameters& parameters) {
    unsigned int tag = parameters.codec_tag;
    if (tag == 0) {
        // av_codec_get_tag walks a list of tables until it meets a null pointer, so the closing
        // nullptr is required.
        const AVCodecTag* const videoTags[] = {avformat_get_mov_video_tags(), nullptr};
        const AVCodecTag* const audioTags[] = {avformat_get_mov_audio_tags(), nullptr};
        if (parameters.codec_type == AVMEDIA_TYPE_VIDEO)
            tag = av_codec_get_tag(videoTags, parameters.codec_id);
        else if (parameters.codec_type == AVMEDIA_TYPE_AUDIO)
            tag = av_codec_get_tag(audioTags, parameters.codec_id);
    }
    // FFmpeg packs the first character into the lowest byte; a FourCharCode is big-endian.
    return ((tag & 0xffu) << 24) | ((tag & 0xff00u) << 8) | ((tag >> 8) & 0xff00u) |
           ((tag >> 24) & 0xffu);
}

// Fills a plain content value and moves it into the description. The media type is settled first
// because it decides which fields are read later: subtitle, data and other streams get just the
// subtype, codec id, configuration, profile and level.
CMFormatDescription makeFormatDescription(const AVCodecParameters& parameters,
                                          int containerAspectNum, int containerAspectDen) {
    FormatDescriptionContent content;
    switch (parameters.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        content.mediaType = MediaType::Video;
        break;
    case AVMEDIA_TYPE_AUDIO:
        content.mediaType = MediaType::Audio;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        content.mediaType = MediaType::Subtitle;
        break;
    case AVMEDIA_TYPE_DATA:
        content.mediaType = MediaType::Data;
        break;
    default:
        content.mediaType = MediaType::Other;
        break;
    }
    content.mediaSubtype = mediaSubtypeOf(parameters);
    content.codecId = parameters.codec_id;
    // The bytes are copied, so the description does not depend on the demuxer's buffer staying
    // alive.
    if (parameters.extradata && parameters.extradata_size > 0)
        content.configuration.assign(parameters.extradata,
                                     parameters.extradata + parameters.extradata_size);
    content.profile = parameters.profile;
    content.level = parameters.level;
    if (content.mediaType == MediaType::Video) {
        content.width = parameters.width;
        content.height = parameters.height;
        // Kept as the raw number, not folded like the colour fields below; pixelFormatNameOf copes
        // with one that has no name.
        content.pixelFormat = storedValue(parameters.format);
        // The _NB constants lie one past the last named value, which is the exclusive bound
        // namedOr expects.
        content.colorRange =
            namedOr(storedValue(parameters.color_range), AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED);
        content.colorPrimaries =
            namedOr(storedValue(parameters.color_primaries), AVCOL_PRI_NB, AVCOL_PRI_UNSPECIFIED);
        content.colorTransfer =
            namedOr(storedValue(parameters.color_trc), AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED);
        content.colorSpace =
            namedOr(storedValue(parameters.color_space), AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED);
        content.chromaLocation = namedOr(storedValue(parameters.chroma_location), AVCHROMA_LOC_NB,
                                         AVCHROMA_LOC_UNSPECIFIED);
        // This enumeration has no _NB constant, so the bound is its last value plus one.
        content.fieldOrder =
            namedOr(storedValue(parameters.field_order), AV_FIELD_BT + 1, AV_FIELD_UNKNOWN);
        content.sampleAspectNum = parameters.sample_aspect_ratio.num;
        content.sampleAspectDen = parameters.sample_aspect_ratio.den;
        // Both numbers must be positive to replace the ratio set above. The default arguments, 0
        // and 1, fail this test, so a caller that passes no aspect keeps the codec parameters'
        // ratio.
        if (containerAspectNum > 0 && containerAspectDen > 0) {
            content.sampleAspectNum = containerAspectNum;
            content.sampleAspectDen = containerAspectDen;
        }
    } else if (content.mediaType == MediaType::Audio) {
        content.sampleRate = parameters.sample_rate;
        content.channelCount = parameters.ch_layout.nb_channels;
        content.channelOrder = namedOr(storedValue(parameters.ch_layout.order),
                                       AV_CHANNEL_ORDER_AMBISONIC + 1, AV_CHANNEL_ORDER_UNSPEC);
        // The mask shares a union with a pointer used by custom channel orders. Reading it there
        // would put a memory address into the description, and equal formats would differ; orders
        // other than native store 0.
        content.channelMask =
            content.channelOrder == AV_CHANNEL_ORDER_NATIVE ? parameters.ch_layout.u.mask : 0;
        content.sampleFormat = storedValue(parameters.format);
        content.frameSize = parameters.frame_size;
    }
    return CMFormatDescription(std::move(content));
}

std::string codecNameOf(const FormatDescriptionContent& content) {
    // avcodec_get_name does not return null and would answer "none" here, so the empty name has to
    // be chosen before the call.
    if (content.codecId == AV_CODEC_ID_NONE)
        return {};
    return avcodec_get_name(static_cast<AVCodecID>(content.codecId));
}

std::string pixelFormatNameOf(const FormatDescriptionContent& content) {
    // An unknown number gives null, from which a std::string must not be built.
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(content.pixelFormat));
    return name ? name : "";
}

std::string sampleFormatNameOf(const FormatDescriptionContent& content) {
    // AV_SAMPLE_FMT_NONE (-1), meaning no known format, also gives null and so ends up as an empty
    // name.
    const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(content.sampleFormat));
    return name ? name : "";
}
