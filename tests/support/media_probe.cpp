// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/media_probe.h"

#include "platform/media/av/av_handles.h"
#include "support/process.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media_probe {

namespace {

// Reads media files through the FFmpeg libraries into plain structs that tests can compare.
// openInput feeds two paths: probe copies out the container's facts and its packets without
// decoding, and openDecoding adds an opened decoder, which decodeVideo drains into luma pictures
// with hashes. The remaining functions filter those packets, measure that luma, or ask the ffmpeg
// program for its errors. A file that cannot be opened throws, while trouble during decoding is
// counted.
InputFormatContext openInput(const std::filesystem::path& file) {
    AVFormatContext* raw = nullptr;
    // raw is still null when this fails, so the throw leaves nothing to close.
    if (const int status = avformat_open_input(&raw, file.c_str(), nullptr, nullptr); status < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, reason, sizeof reason);
        throw std::runtime_error("cannot open " + file.string() + ": " + reason);
    }
    InputFormatContext context(raw);
    // Some formats tell codec parameters and frame rates only through their packets, so a few are
    // read ahead here. They are buffered, and av_read_frame still starts with the first.
    if (avformat_find_stream_info(context.get(), nullptr) < 0)
        throw std::runtime_error("cannot read " + file.string());
    return context;
}

// Xors each byte in before a multiplication that wraps modulo 2^64, so a byte's position counts as
// well as its value. Size 0 gives the starting value.
uint64_t fnv1a(const uint8_t* data, size_t size) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

// Each plane's visible bytes, row by row: the padding at the end of a row is not the
// picture's.
uint64_t frameHash(const AVFrame* frame) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // Size and pixel format are not mixed in, so equal hashes mean equal pictures only between
    // frames of one size and format.
    uint64_t hash = 1469598103934665603ull;
    for (int plane = 0; plane < 4 && frame->data[plane] != nullptr; ++plane) {
        // The visible bytes, not the stride: 10-bit 4:2:0 at width 1920 gives 3840 for luma and
        // 1920 for each chroma plane.
        const int rowBytes = av_image_get_linesize(format, frame->width, plane);
        const bool chroma = plane == 1 || plane == 2;
        // Rounds up, as the planes do: 4:2:0 at height 1081 has 541 chroma rows. Formats without
        // vertical subsampling shift by 0 and keep the full height.
        const int rows =
            chroma ? AV_CEIL_RSHIFT(frame->height, descriptor->log2_chroma_h) : frame->height;
        for (int row = 0; row < rows; ++row) {
            // The signed offset matters because linesize is negative for pictures stored bottom
            // up.
            const uint8_t* data =
                frame->data[plane] + static_cast<ptrdiff_t>(row) * frame->linesize[plane];
            for (int i = 0; i < rowBytes; ++i)
                hash = (hash ^ data[i]) * 1099511628211ull;
        }
    }
    return hash;
}

} // namespace

int File::streamOf(AVMediaType type) const {
    for (const Stream& stream : streams)
        if (stream.type == type)
            return stream.index;
    return -1;
}

// A stream of -1, streamOf's answer for a missing type, matches no packet that probe stored and
// gives an empty list.
std::vector<Packet> File::packetsOf(int stream) const {
    std::vector<Packet> selected;
    std::copy_if(packets.begin(), packets.end(), std::back_inserter(selected),
                 [&](const Packet& packet) { return packet.stream == stream; });
    return selected;
}

// Strings and side data are copied into the result because the pointers FFmpeg returns belong to
// its context.
File probe(const std::filesystem::path& file) {
    auto context = openInput(file);
    File probed;
    if (const AVDictionaryEntry* brand = av_dict_get(context->metadata, "major_brand", nullptr, 0))
        probed.majorBrand = brand->value;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and handing the last entry back
    // moves on to the next.
    for (const AVDictionaryEntry* entry = nullptr;
         (entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr;)
        probed.metadata[entry->key] = entry->value;
    for (unsigned i = 0; i < context->nb_chapters; ++i) {
        const AVChapter* chapter = context->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        // Chapters count in their own time base: a start of 1500 at 1/1000 becomes 1.5 seconds.
        probed.chapters.push_back({chapter->start * av_q2d(chapter->time_base),
                                   chapter->end * av_q2d(chapter->time_base),
                                   title != nullptr ? title->value : ""});
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* st = context->streams[i];
        const AVCodecParameters* par = st->codecpar;
        Stream stream;
        stream.index = static_cast<int>(i);
        stream.type = par->codec_type;
        stream.codec = avcodec_get_name(par->codec_id);
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, par->codec_tag);
        stream.tag = tag;
        if (const char* profile = avcodec_profile_name(par->codec_id, par->profile))
            stream.profile = profile;
        // For audio the same field holds a sample format, whose number would name an unrelated
        // pixel format.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO)
            if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)))
                stream.pixelFormat = name;
        stream.timeBase = st->time_base;
        stream.width = par->width;
        stream.height = par->height;
        stream.sampleRate = par->sample_rate;
        stream.channels = par->ch_layout.nb_channels;
        stream.frameSize = par->frame_size;
        stream.bitRate = par->bit_rate;
        stream.frameRate = st->avg_frame_rate;
        // AV_NOPTS_VALUE is the lowest 64-bit integer and would become a huge negative length, so
        // an unknown duration stays 0.
        if (st->duration != AV_NOPTS_VALUE)
            stream.duration = st->duration * av_q2d(st->time_base);
        stream.realFrameRate = st->r_frame_rate;
        for (const AVDictionaryEntry* entry = nullptr;
             (entry = av_dict_get(st->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr;)
            stream.metadata[entry->key] = entry->value;
        size_t size = 0;
        // The matrix is nine 32-bit integers, 36 bytes. It is copied with memcpy because a byte
        // pointer promises no alignment for int32_t.
        if (const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
            matrix != nullptr && size >= 36) {
            std::array<int32_t, 9> values;
            std::memcpy(values.data(), matrix, 36);
            stream.displayMatrix = values;
        }
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            stream.sampleAspect =
                av_guess_sample_aspect_ratio(context.get(), const_cast<AVStream*>(st), nullptr);
            stream.colorPrimaries = av_color_primaries_name(par->color_primaries);
            stream.colorTransfer = av_color_transfer_name(par->color_trc);
            stream.colorSpace = av_color_space_name(par->color_space);
            static const std::map<AVFieldOrder, const char*> fieldOrders = {
                {AV_FIELD_UNKNOWN, "unknown"}, {AV_FIELD_PROGRESSIVE, "progressive"},
                {AV_FIELD_TT, "tt"},           {AV_FIELD_BB, "bb"},
                {AV_FIELD_TB, "tb"},           {AV_FIELD_BT, "bt"}};
            // at throws std::out_of_range for an order the table lacks, so a new one shows up
            // instead of passing as an empty name.
            stream.fieldOrder = fieldOrders.at(par->field_order);
            // Kept as raw bytes in the layout of FFmpeg's own structs; a stream without such data
            // leaves the vector empty.
            for (auto [type, kept] :
                 {std::pair{AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &stream.masteringDisplay},
                  std::pair{AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &stream.contentLightLevel}})
                if (const uint8_t* data = av_stream_get_side_data(st, type, &size))
                    kept->assign(data, data + size);
        }
        probed.streams.push_back(stream);
    }
    ::Packet packet(av_packet_alloc());
    // Any negative status ends the loop, so a read error keeps the packets before it, just as the
    // end of the file does.
    while (av_read_frame(context.get(), packet.get()) >= 0) {
        // This is media_probe's own struct; ::Packet above is the handle around FFmpeg's packet.
        Packet read;
        read.stream = packet->stream_index;
        read.pts = packet->pts;
        read.dts = packet->dts;
        read.duration = packet->duration;
        read.timeBase = context->streams[packet->stream_index]->time_base;
        read.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        read.discard = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
        read.hash = fnv1a(packet->data, static_cast<size_t>(packet->size));
        read.size = static_cast<size_t>(packet->size);
        probed.packets.push_back(read);
        av_packet_unref(packet.get());
    }
    return probed;
}

std::vector<Packet> packetsShownWithin(const std::filesystem::path& file, AVMediaType type,
                                       double start, double end) {
    const File probed = probe(file);
    std::vector<Packet> within;
    // Both bounds sit a nanosecond early so that rounding in pts times time base cannot move a
    // packet across them. At 1/30, pts 3 lies at 0.1 s: inside a range that starts at 0.1, outside
    // one that ends there.
    for (const Packet& packet : probed.packetsOf(probed.streamOf(type)))
        if (!packet.discard && packet.ptsSeconds() >= start - 1e-9 &&
            packet.ptsSeconds() < end - 1e-9)
            within.push_back(packet);
    return within;
}

// right and bottom are exclusive: (0, 0, 2, 2) averages four pixels. Nothing is clipped and at()
// does not check, so the rectangle must lie within the picture. An empty one gives 0.
double Picture::meanLuma(int left, int top, int right, int bottom) const {
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x, ++count)
            sum += at(x, y);
    return count == 0 ? 0 : sum / count;
}

// Windows start every 4 pixels and so overlap by half: a 16x8 picture has three, at left 0, 4 and
// 8. Columns and rows past the last whole window do not count. Different sizes, or a side under 8,
// give 0.
double ssim(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height)
        return 0;
    constexpr int window = 8;
    // c1 (6.5025) and c2 (58.5225) keep the quotient defined for black or flat windows, where
    // means or variances are 0.
    constexpr double c1 = (0.01 * 255) * (0.01 * 255);
    constexpr double c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    int windows = 0;
    for (int top = 0; top + window <= a.height; top += window / 2)
        for (int left = 0; left + window <= a.width; left += window / 2) {
            double meanA = 0, meanB = 0, varA = 0, varB = 0, cov = 0;
            for (int y = top; y < top + window; ++y)
                for (int x = left; x < left + window; ++x) {
                    meanA += a.at(x, y);
                    meanB += b.at(x, y);
                }
            constexpr double n = window * window;
            meanA /= n;
            meanB /= n;
            for (int y = top; y < top + window; ++y)
                for (int x = left; x < left + window; ++x) {
                    const double da = a.at(x, y) - meanA, db = b.at(x, y) - meanB;
                    varA += da * da;
                    varB += db * db;
                    cov += da * db;
                }
            // Dividing by 63 gives the sample variance. lumaSsim divides by 64, so the two
            // functions can differ slightly on the same pictures.
            varA /= n - 1;
            varB /= n - 1;
            cov /= n - 1;
            // Flat windows of 100 and 110 have no variance, so only the means count: 22006.5 /
            // 22106.5, about 0.9955.
            sum += ((2 * meanA * meanB + c1) * (2 * cov + c2)) /
                   ((meanA * meanA + meanB * meanB + c1) * (varA + varB + c2));
            ++windows;
        }
    return windows == 0 ? 0 : sum / windows;
}

// The stream points into the context, so the result carries both and the stream must not outlive
// it.
Decoding openDecoding(const std::filesystem::path& file, AVMediaType type) {
    Decoding opened{openInput(file), nullptr, nullptr};
    // Among several streams of the type FFmpeg ranks by its own criteria, so this can differ from
    // the one streamOf finds.
    const int index = av_find_best_stream(opened.context.get(), type, -1, -1, nullptr, 0);
    if (index < 0)
        throw std::runtime_error(std::string("no ") + av_get_media_type_string(type) + " in " +
                                 file.string());
    opened.stream = opened.context->streams[index];
    const AVCodec* codec = avcodec_find_decoder(opened.stream->codecpar->codec_id);
    opened.decoder.reset(avcodec_alloc_context3(codec));
    // Headers kept outside the packets, such as an avcC record, reach the decoder through these
    // parameters, so they must be in place before it is opened.
    avcodec_parameters_to_context(opened.decoder.get(), opened.stream->codecpar);
    opened.decoder->pkt_timebase = opened.stream->time_base;
    // Without a decoder for the codec, codec is null and this call fails too, ending in the same
    // throw.
    if (avcodec_open2(opened.decoder.get(), codec, nullptr) < 0)
        throw std::runtime_error("cannot decode " + file.string());
    return opened;
}

// Each packet sent is followed by receiving until the decoder wants more, so its output never
// blocks the next send. wanted counts frames from 0 as the decoder returns them: {0, 10} keeps the
// first and the eleventh, and an index past the end adds nothing.
Decoded decodeVideo(const std::filesystem::path& file, const std::vector<int>& wanted) {
    Decoding opened = openDecoding(file, AVMEDIA_TYPE_VIDEO);
    AVFormatContext* context = opened.context.get();
    const AVStream* stream = opened.stream;
    const int index = stream->index;
    AVCodecContext* decoder = opened.decoder.get();

    Decoded decoded;
    ::Packet packet(av_packet_alloc());
    ::Frame frame(av_frame_alloc());
    auto receive = [&] {
        for (;;) {
            const int status = avcodec_receive_frame(decoder, frame.get());
            // Neither is an error: the decoder needs another packet, or it has been drained.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            if (status < 0) {
                ++decoded.errors;
                return;
            }
            // Damage the decoder concealed still arrives as a successful frame, so the flags are
            // checked too. The frame keeps its number, and later indices do not shift.
            if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                ++decoded.errors;
            const int n = decoded.frames++;
            if (wanted.empty() || std::find(wanted.begin(), wanted.end(), n) != wanted.end()) {
                Picture picture;
                picture.width = frame->width;
                picture.height = frame->height;
                picture.time = frame->best_effort_timestamp * av_q2d(stream->time_base);
                picture.pts = frame->pts;
                picture.hash = frameHash(frame.get());
                picture.luma.resize(static_cast<size_t>(frame->width) * frame->height);
                // Both sizes are the same, so swscale only converts the pixel format to 8-bit
                // gray.
                SwsHandle scale(sws_getContext(frame->width, frame->height,
                                               static_cast<AVPixelFormat>(frame->format),
                                               frame->width, frame->height, AV_PIX_FMT_GRAY8,
                                               SWS_POINT, nullptr, nullptr, nullptr));
                uint8_t* planes[1] = {picture.luma.data()};
                // A stride of exactly the width leaves no padding between rows, which Picture::at
                // relies on.
                const int strides[1] = {frame->width};
                sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes,
                          strides);
                decoded.pictures.push_back(std::move(picture));
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(context, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            if (avcodec_send_packet(decoder, packet.get()) < 0)
                ++decoded.errors;
            receive();
        }
        av_packet_unref(packet.get());
    }
    // A null packet starts draining. Decoders hold frames back for reordering, and the last ones
    // would otherwise be missing from the count.
    avcodec_send_packet(decoder, nullptr);
    receive();
    return decoded;
}

std::string ffmpegDecodeErrors(const std::filesystem::path& file) {
    const ProcessResult result =
        runProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "null", "-"});
    // A failed run is reported even when it printed nothing, so an empty result needs both exit
    // status 0 and silence. 127 usually means that ffmpeg could not be started.
    if (result.exitCode != 0)
        return "ffmpeg exited with " + std::to_string(result.exitCode) + ": " + result.err;
    return result.err;
}

} // namespace media_probe
