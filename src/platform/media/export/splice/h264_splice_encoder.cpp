// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/splice/h264_splice_encoder.h"

#include "platform/media/bitstream/h264_avcc.h"
#include "platform/media/bitstream/h264_syntax.h"
#include "platform/media/bitstream/nal_units.h"
#include "platform/media/bitstream/rbsp_bits.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/opt.h>
}

namespace {

// libx264's name for the profile the avcC record gives (profile_idc), or none it makes.
const char* x264Profile(uint8_t profileIdc) {
    switch (profileIdc) {
    case 66:
        return "baseline";
    case 77:
        return "main";
    case 100:
        return "high";
    case 110:
        return "high10";
    case 122:
        return "high422";
    case 244:
        return "high444";
    default:
        return nullptr;
    }
}

// The largest bit rate (kbit/s) and coded picture buffer (kbit) the level allows the
// profile: the level's limits in units of 1000 bits, scaled up for the High profiles.
struct LevelLimits {
    int maxRate = 0;
    int bufferSize = 0;
};

std::optional<LevelLimits> levelLimits(uint8_t levelIdc, uint8_t profileIdc) {
    struct Row {
        uint8_t level;
        int maxRate;
        int bufferSize;
    };
    static constexpr Row rows[] = {
        {9, 128, 350},        {10, 64, 175},        {11, 192, 500},       {12, 384, 1000},
        {13, 768, 2000},      {20, 2000, 2000},     {21, 4000, 4000},     {22, 4000, 4000},
        {30, 10000, 10000},   {31, 14000, 14000},   {32, 20000, 20000},   {40, 20000, 25000},
        {41, 50000, 62500},   {42, 50000, 62500},   {50, 135000, 135000}, {51, 240000, 240000},
        {52, 240000, 240000}, {60, 240000, 240000}, {61, 480000, 480000}, {62, 800000, 800000},
    };
    const int factor = profileIdc == 100                        ? 1250
                       : profileIdc == 110                      ? 3000
                       : profileIdc == 122 || profileIdc == 244 ? 4000
                                                                : 1000;
    for (const Row& row : rows)
        if (row.level == levelIdc)
            return LevelLimits{row.maxRate * factor / 1000, row.bufferSize * factor / 1000};
    return std::nullopt;
}

const AVCodec* x264() {
    return avcodec_find_encoder_by_name("libx264");
}

bool encodes(const AVCodec* codec, int pixelFormat) {
    for (const AVPixelFormat* format = codec->pix_fmts; format && *format != AV_PIX_FMT_NONE;
         ++format)
        if (*format == pixelFormat)
            return true;
    return false;
}

} // namespace

namespace {

// The parameter set id the encoder's sets can take beside the source's; none when the
// source's pictures cannot be matched at all: not H.264 in an avcC record, fields, a
// profile libx264 lacks, every id taken.
std::optional<uint32_t> freeParameterSetId(const AVCodecParameters& source) {
    if (x264() == nullptr || source.codec_id != AV_CODEC_ID_H264 || source.extradata == nullptr ||
        source.extradata_size < 7)
        return std::nullopt;
    // Fields or frames of either kind: a run of frames would not match the pictures around it.
    if (source.field_order != AV_FIELD_PROGRESSIVE && source.field_order != AV_FIELD_UNKNOWN)
        return std::nullopt;
    const std::optional<h264::ParameterSetIds> used =
        h264::avcCParameterSetIds({source.extradata, static_cast<size_t>(source.extradata_size)});
    if (!used || x264Profile(source.extradata[1]) == nullptr)
        return std::nullopt;
    // libx264 gives its SPS and PPS one id; both must be free.
    for (uint32_t candidate = 1; candidate < 32; ++candidate)
        if (std::find(used->sps.begin(), used->sps.end(), candidate) == used->sps.end() &&
            std::find(used->pps.begin(), used->pps.end(), candidate) == used->pps.end())
            return candidate;
    return std::nullopt;
}

} // namespace

bool H264SpliceEncoder::canMatch(const AVCodecParameters& source) {
    return freeParameterSetId(source).has_value();
}

std::optional<H264SpliceEncoder> H264SpliceEncoder::open(const AVCodecParameters& source,
                                                         AVRational timeBase, AVRational frameRate,
                                                         const AVFrame& picture) {
    const std::optional<uint32_t> id = freeParameterSetId(source);
    if (!id || picture.width <= 0 || picture.height <= 0 || timeBase.num <= 0 ||
        timeBase.den <= 0 || picture.interlaced_frame || !encodes(x264(), picture.format))
        return std::nullopt;
    // A free id means a well-formed record.
    const std::span<const uint8_t> avcC(source.extradata,
                                        static_cast<size_t>(source.extradata_size));
    const int lengthSize = *h264::avcCLengthSize(avcC);
    Settings settings;
    settings.profile = x264Profile(source.extradata[1]);
    settings.width = picture.width;
    settings.height = picture.height;
    settings.pixelFormat = picture.format;
    settings.timeBase = timeBase;
    settings.frameRate = frameRate;
    settings.sampleAspectRatio = picture.sample_aspect_ratio;
    settings.level = source.extradata[3];
    // The pictures stand among the source's, which keep to its level: so do they, whatever
    // the quality asked for would take.
    if (const std::optional<LevelLimits> limits =
            levelLimits(source.extradata[3], source.extradata[1])) {
        settings.vbvMaxRate = limits->maxRate;
        settings.vbvBufferSize = limits->bufferSize;
    }
    settings.colorRange = picture.color_range;
    settings.colorPrimaries = picture.color_primaries;
    settings.colorTransfer = picture.color_trc;
    settings.colorSpace = picture.colorspace;
    settings.chromaLocation = picture.chroma_location;

    H264SpliceEncoder encoder(settings, *id, lengthSize);
    const CodecContext probe = encoder.openEncoder();
    encoder.m_parameterSets.assign(probe->extradata, probe->extradata + probe->extradata_size);
    std::span<const uint8_t> sps, pps;
    for (std::span<const uint8_t> unit : h264::annexBUnits(encoder.m_parameterSets)) {
        encoder.m_sets.add(unescapeRbsp(unit));
        if (h264::nalType(unit[0]) == h264::kSps && sps.empty())
            sps = unit;
        else if (h264::nalType(unit[0]) == h264::kPps && pps.empty())
            pps = unit;
    }
    std::optional<std::vector<uint8_t>> description = h264::avcCWithParameterSets(avcC, sps, pps);
    if (!description)
        return std::nullopt;
    encoder.m_sampleDescription = std::move(*description);
    return encoder;
}

bool H264SpliceEncoder::fits(const AVFrame& picture) const {
    return picture.width == m_settings.width && picture.height == m_settings.height &&
           picture.format == m_settings.pixelFormat && !picture.interlaced_frame;
}

CodecContext H264SpliceEncoder::openEncoder() const {
    const AVCodec* codec = x264();
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context)
        throw MediaError("libx264", AVERROR(ENOMEM));
    context->width = m_settings.width;
    context->height = m_settings.height;
    context->pix_fmt = static_cast<AVPixelFormat>(m_settings.pixelFormat);
    context->time_base = m_settings.timeBase;
    context->framerate = m_settings.frameRate;
    context->sample_aspect_ratio = m_settings.sampleAspectRatio;
    context->color_range = static_cast<AVColorRange>(m_settings.colorRange);
    context->color_primaries = static_cast<AVColorPrimaries>(m_settings.colorPrimaries);
    context->color_trc = static_cast<AVColorTransferCharacteristic>(m_settings.colorTransfer);
    context->colorspace = static_cast<AVColorSpace>(m_settings.colorSpace);
    context->chroma_sample_location = static_cast<AVChromaLocation>(m_settings.chromaLocation);
    if (m_settings.level > 0)
        context->level = m_settings.level;
    // The parameter sets go into the sample description, not the stream.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // No reordering: the run's decode order is its presentation order, so it slots in
    // after the copied pictures without reaching past them. One IDR picture opens it.
    context->max_b_frames = 0;
    context->gop_size = 1 << 16;
    context->keyint_min = 1 << 16;
    // One thread: a run of a few pictures gains nothing from more.
    context->thread_count = 1;
    // The pictures stand in for stored ones: near-transparent quality, few as they are.
    av_opt_set(context->priv_data, "preset", "superfast", 0);
    av_opt_set(context->priv_data, "crf", "10", 0);
    av_opt_set(context->priv_data, "profile", m_settings.profile, 0);
    // Nothing to look ahead to in a run this short; a lookahead would only cost memory.
    std::string parameters =
        "sps-id=" + std::to_string(m_id) + ":scenecut=0:rc-lookahead=0:mbtree=0:log=0";
    if (m_settings.vbvMaxRate > 0)
        parameters += ":vbv-maxrate=" + std::to_string(m_settings.vbvMaxRate) +
                      ":vbv-bufsize=" + std::to_string(m_settings.vbvBufferSize);
    av_opt_set(context->priv_data, "x264-params", parameters.c_str(), 0);
    checkAv(avcodec_open2(context.get(), codec, nullptr), "libx264");
    if (context->extradata == nullptr || context->extradata_size <= 0)
        throw MediaError("libx264", AVERROR_BUG);
    return context;
}

std::vector<uint8_t> H264SpliceEncoder::withIdrPicId(std::span<const uint8_t> unit,
                                                     uint32_t idrPicId) const {
    const std::vector<uint8_t> rbsp = unescapeRbsp(unit);
    const std::optional<h264::SliceHeader> header = h264::parseSliceHeader(rbsp, m_sets);
    const h264::Pps* pps = header ? m_sets.pps(header->ppsId) : nullptr;
    const h264::Sps* sps = pps ? m_sets.spsOf(*pps) : nullptr;
    if (sps == nullptr)
        throw MediaError("libx264", AVERROR_BUG); // its own slices name its own sets
    if (header->idrPicId == idrPicId)
        return {unit.begin(), unit.end()};
    h264::SliceHeader renumbered = *header;
    renumbered.idrPicId = idrPicId;
    return escapeRbsp(h264::writeSlice(rbsp, *header, renumbered, *sps, *pps));
}

std::vector<Packet> H264SpliceEncoder::encode(const std::vector<Frame>& pictures,
                                              uint32_t idrPicId) const {
    Run run = startRun(idrPicId);
    for (const Frame& picture : pictures)
        run.add(*picture);
    return run.finish();
}

// A fresh encoder per run: each run starts its own sequence with an IDR picture.
H264SpliceEncoder::Run::Run(const H264SpliceEncoder& encoder, uint32_t idrPicId)
    : m_encoder(&encoder), m_context(encoder.openEncoder()), m_idrPicId(idrPicId),
      m_encoded(makePacket()) {
    const std::vector<uint8_t>& sets = encoder.m_parameterSets;
    if (!std::equal(sets.begin(), sets.end(), m_context->extradata,
                    m_context->extradata + m_context->extradata_size) ||
        sets.size() != static_cast<size_t>(m_context->extradata_size))
        throw MediaError("libx264", AVERROR_BUG); // its sets would not match the description
}

void H264SpliceEncoder::Run::add(const AVFrame& picture) {
    Frame frame = makeFrame();
    checkAv(av_frame_ref(frame.get(), &picture), "libx264");
    // The decoder's verdict on the source picture says nothing about this run.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    frame->pts = picture.best_effort_timestamp != AV_NOPTS_VALUE ? picture.best_effort_timestamp
                                                                 : picture.pts;
    checkAv(avcodec_send_frame(m_context.get(), frame.get()), "libx264");
    ++m_added;
    drain();
}

std::vector<Packet> H264SpliceEncoder::Run::finish() {
    checkAv(avcodec_send_frame(m_context.get(), nullptr), "libx264");
    drain();
    if (m_out.size() != m_added)
        throw MediaError("libx264", AVERROR_BUG);
    return std::move(m_out);
}

void H264SpliceEncoder::Run::drain() {
    for (;;) {
        const int status = avcodec_receive_packet(m_context.get(), m_encoded.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return;
        checkAv(status, "libx264");
        const PacketUnref release{m_encoded.get()};
        // Only the slices: the sets are in the description, and libx264's own notes (SEI)
        // and delimiters have no place among the copied pictures.
        std::vector<uint8_t> bytes;
        for (std::span<const uint8_t> unit :
             h264::annexBUnits({m_encoded->data, static_cast<size_t>(m_encoded->size)})) {
            const uint32_t type = h264::nalType(unit[0]);
            if (type != h264::kNonIdrSlice && type != h264::kIdrSlice)
                continue;
            std::vector<uint8_t> renumbered;
            if (type == h264::kIdrSlice) {
                renumbered = m_encoder->withIdrPicId(unit, m_idrPicId);
                unit = renumbered;
            }
            if (!appendLengthPrefixed(bytes, unit, m_encoder->m_lengthSize))
                throw MediaError("libx264", AVERROR(ERANGE));
        }
        Packet packet = makePacket();
        checkAv(av_new_packet(packet.get(), static_cast<int>(bytes.size())), "libx264");
        std::copy(bytes.begin(), bytes.end(), packet->data);
        packet->pts = m_encoded->pts;
        packet->dts = AV_NOPTS_VALUE;
        packet->duration = m_encoded->duration;
        packet->flags = m_encoded->flags & AV_PKT_FLAG_KEY;
        m_out.push_back(std::move(packet));
    }
}
