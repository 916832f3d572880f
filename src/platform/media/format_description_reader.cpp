/*
 * Turns the codec parameters FFmpeg reports for a stream into a format description, and gives
 * FFmpeg's names for the codec and formats stored in one. The description is filled in stages:
 * media type, then the fields common to all types, then those of video or audio. The name
 * functions work from the stored numbers alone and need no open file.
 */
#include "platform/media/format_description_reader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

// The file's own tag wins; without one, the QuickTime tables supply a tag for the codec. The
// result is 0 when they list none or the stream is neither video nor audio. For example, "avc1"
// arrives as 0x31637661 and leaves as 0x61766331.
FourCharCode mediaSubtypeOf(const AVCodecParameters& parameters) {
    unsigned int tag = parameters.codec_tag;
    if (tag == 0) {
        // av_codec_get_tag walks a list of tables up to a null pointer, hence the second element.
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

CMFormatDescription makeFormatDescription(const AVCodecParameters& parameters) {
    FormatDescriptionContent content;
    switch (parameters.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        content.mediaType = MediaType::Video;
        break;
    case AVMEDIA_TYPE_AUDIO:
        content.mediaType = MediaType::Audio;
        break;
    default:
        content.mediaType = MediaType::Other;
        break;
    }
    content.mediaSubtype = mediaSubtypeOf(parameters);
    content.codecId = parameters.codec_id;
    if (parameters.extradata && parameters.extradata_size > 0)
        content.configuration.assign(parameters.extradata,
                                     parameters.extradata + parameters.extradata_size);
    content.profile = parameters.profile;
    content.level = parameters.level;
    if (content.mediaType == MediaType::Video) {
        content.width = parameters.width;
        content.height = parameters.height;
        // FFmpeg keeps one format number for both kinds of stream: a pixel format here, a sample
        // format in the audio branch.
        content.pixelFormat = parameters.format;
        content.colorRange = parameters.color_range;
        content.colorPrimaries = parameters.color_primaries;
        content.colorTransfer = parameters.color_trc;
        content.colorSpace = parameters.color_space;
        content.chromaLocation = parameters.chroma_location;
        content.fieldOrder = parameters.field_order;
        content.sampleAspectNum = parameters.sample_aspect_ratio.num;
        content.sampleAspectDen = parameters.sample_aspect_ratio.den;
    } else if (content.mediaType == MediaType::Audio) {
        content.sampleRate = parameters.sample_rate;
        content.channelCount = parameters.ch_layout.nb_channels;
        content.channelOrder = parameters.ch_layout.order;
        // The mask shares a union with the pointer to a custom channel map, so it is read for
        // native order alone. Native stereo gives 0x3.
        content.channelMask =
            parameters.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? parameters.ch_layout.u.mask : 0;
        content.sampleFormat = parameters.format;
        content.frameSize = parameters.frame_size;
    }
    return CMFormatDescription(std::move(content));
}

std::string codecNameOf(const FormatDescriptionContent& content) {
    // FFmpeg would answer "none" here; callers get an empty string instead.
    if (content.codecId == AV_CODEC_ID_NONE)
        return {};
    return avcodec_get_name(static_cast<AVCodecID>(content.codecId));
}

std::string pixelFormatNameOf(const FormatDescriptionContent& content) {
    // Null for a number FFmpeg does not know, and a std::string must not be built from null.
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(content.pixelFormat));
    return name ? name : "";
}

std::string sampleFormatNameOf(const FormatDescriptionContent& content) {
    const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(content.sampleFormat));
    return name ? name : "";
}
