// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/splice/h264_splice_encoder.h"

#include "platform/media/bitstream/h264_avcc.h"
#include "platform/media/bitstream/h264_syntax.h"
#include "platform/media/bitstream/rbsp_bits.h"

#include "support/fixtures.h"
#include "support/picture_similarity.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks that a few decoded H.264 pictures can be encoded again so that they fit into the stream
// they came from. Packets of a fixture are read and decoded, the first three pictures go to an
// encoder opened from the stream's parameters, and the resulting packets are taken apart unit by
// unit before a new decoder turns them back into pictures for comparison. The encoder's combined
// sample description serves both steps: it resolves the ids in the slice headers and sets up the
// checking decoder.
struct Source {
    InputFormatContext context;
    // Borrowed from `context`, so it is valid only while that is open.
    const AVStream* stream = nullptr;
    CodecContext decoder;
};

Source openSource(const std::string& name) {
    Source source;
    AVFormatContext* context = nullptr;
    EXPECT_EQ(avformat_open_input(&context, fixture(name).c_str(), nullptr, nullptr), 0);
    // The raw pointer gets its owner right after opening, before any later step can leave it
    // behind.
    source.context.reset(context);
    EXPECT_GE(avformat_find_stream_info(context, nullptr), 0);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    source.stream = context->streams[index];
    return source;
}

// Takes the description separately from the stream's parameters, so the same stream can be decoded
// with its own description or with the encoder's combined one.
CodecContext openDecoder(const AVCodecParameters& parameters, const Bytes& extradata) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    CodecContext decoder(avcodec_alloc_context3(codec));
    EXPECT_GE(avcodec_parameters_to_context(decoder.get(), &parameters), 0);
    // avcodec_parameters_to_context has put a copy of the source's description here; it must be
    // freed before the pointer is replaced.
    av_freep(&decoder->extradata);
    // libavcodec may read past the end of the data, so it requires zeroed padding there. The
    // buffer must come from av_malloc's family because the codec context frees it.
    decoder->extradata =
        static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(extradata.begin(), extradata.end(), decoder->extradata);
    decoder->extradata_size = static_cast<int>(extradata.size());
    EXPECT_EQ(avcodec_open2(decoder.get(), codec, nullptr), 0);
    return decoder;
}

// Sends the packets (or the end, for none) and takes every picture ready.
void decode(AVCodecContext* decoder, const AVPacket* packet, std::vector<Frame>& into) {
    EXPECT_GE(avcodec_send_packet(decoder, packet), 0);
    // A negative result ends the loop, whether the decoder wants more input or has been drained. A
    // new frame is made for each turn because the previous one was moved away.
    for (Frame frame = makeFrame(); avcodec_receive_frame(decoder, frame.get()) >= 0;
         frame = makeFrame())
        into.push_back(std::move(frame));
}

media_probe::Picture lumaOf(const AVFrame& frame) {
    media_probe::Picture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    // Copied row by row because linesize can exceed the width; the padding must not reach the
    // comparison. One byte is taken per sample, so this suits 8-bit planar pictures.
    for (int y = 0; y < frame.height; ++y)
        picture.luma.insert(picture.luma.end(), frame.data[0] + y * frame.linesize[0],
                            frame.data[0] + y * frame.linesize[0] + frame.width);
    return picture;
}

// The pictures come back as a run of their own: an IDR picture first, no reordering,
// slices only, naming the encoder's own parameter sets, which the description now holds
// beside the source's; decoded with that description they look like the pictures given.
TEST(H264SpliceEncoder, EncodesPicturesAsARunThatDecodesWithTheCombinedDescription) {
    Source source = openSource("h264_open_gop.mp4");
    const AVCodecParameters& parameters = *source.stream->codecpar;
    const Bytes original(parameters.extradata, parameters.extradata + parameters.extradata_size);
    CodecContext decoder = openDecoder(parameters, original);
    std::vector<Frame> pictures;
    Packet packet = makePacket();
    while (pictures.size() < 5 && av_read_frame(source.context.get(), packet.get()) >= 0) {
        if (packet->stream_index == source.stream->index)
            decode(decoder.get(), packet.get(), pictures);
        av_packet_unref(packet.get());
    }
    ASSERT_GE(pictures.size(), 5u);
    // With three pictures a run should be one IDR picture followed by two others.
    pictures.resize(3);

    const std::optional<H264SpliceEncoder> encoder = H264SpliceEncoder::open(
        parameters, source.stream->time_base, source.stream->avg_frame_rate, *pictures.front());
    ASSERT_TRUE(encoder);
    const uint32_t id = encoder->parameterSetId();
    // The source's own sets use id 0, as the lists below show, so reusing it would replace the
    // sets its copied pictures need.
    EXPECT_NE(id, 0u);
    const std::optional<h264::ParameterSetIds> ids =
        h264::avcCParameterSetIds(encoder->sampleDescription());
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->sps, (std::vector<uint32_t>{0, id}));
    EXPECT_EQ(ids->pps, (std::vector<uint32_t>{0, id}));

    // Each run starts afresh, its IDR picture with the idr_pic_id asked for.
    for (uint32_t run : {0u, 1u, 1u, 0u}) {
        // One encoder serves all four runs. Asking for 1 twice in a row shows that the id follows
        // the argument and is not merely alternated.
        const std::vector<Packet> packets = encoder->encode(pictures, run);
        ASSERT_EQ(packets.size(), pictures.size());
        EXPECT_EQ(h264::idrPicIdOf({packets[0]->data, static_cast<size_t>(packets[0]->size)},
                                   encoder->sampleDescription()),
                  run);
        // A new decoder for each run holds no earlier pictures, so a run that referred back to the
        // previous one would fail here.
        CodecContext check = openDecoder(parameters, encoder->sampleDescription());
        std::vector<Frame> decoded;
        for (size_t i = 0; i < packets.size(); ++i) {
            SCOPED_TRACE("packet " + std::to_string(i));
            // Without reordering, packet i belongs to picture i and carries its timestamp.
            EXPECT_EQ(packets[i]->pts, pictures[i]->best_effort_timestamp);
            EXPECT_EQ((packets[i]->flags & AV_PKT_FLAG_KEY) != 0, i == 0);
            const std::span<const uint8_t> data(packets[i]->data,
                                                static_cast<size_t>(packets[i]->size));
            for (size_t at = 0; at < data.size();) {
                // Four length bytes and at least the one-byte NAL header must remain before they
                // are read.
                ASSERT_LE(at + 5, data.size());
                // The length is big-endian: bytes 00 00 01 2C give 256 + 44 = 300, and the next
                // unit then starts 304 bytes further on.
                const size_t length = (size_t{data[at]} << 24) | (size_t{data[at + 1]} << 16) |
                                      (size_t{data[at + 2]} << 8) | data[at + 3];
                ASSERT_LE(length, data.size() - at - 4);
                const std::span<const uint8_t> unit = data.subspan(at + 4, length);
                // Parameter sets or SEI messages inside a packet would fail here as well, as their
                // types are neither of the two.
                EXPECT_EQ(h264::nalType(unit[0]), i == 0 ? h264::kIdrSlice : h264::kNonIdrSlice);
                // The NAL header byte is skipped and the emulation prevention bytes are removed
                // first, since they would shift the bits of the fields read next.
                const Bytes rbsp = unescapeRbsp(unit.subspan(1), 8);
                RbspReader header(rbsp);
                header.ue(); // first_mb_in_slice
                header.ue(); // slice_type
                // pic_parameter_set_id is the third Exp-Golomb value of a slice header, so the two
                // before it have to be read to reach it.
                EXPECT_EQ(header.ue(), id);
                at += 4 + length;
            }
            decode(check.get(), packets[i].get(), decoded);
        }
        // The decoder may hold pictures back until it is told that the stream has ended; without
        // this the count could fall short.
        decode(check.get(), nullptr, decoded);
        ASSERT_EQ(decoded.size(), pictures.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            EXPECT_EQ(decoded[i]->decode_error_flags, 0);
            EXPECT_GE(lumaSsim(lumaOf(*decoded[i]), lumaOf(*pictures[i])), 0.99) << i;
        }
    }

    // Pictures it could not match: interlaced, or of a format libx264 does not take.
    Frame interlaced = makeFrame();
    // The new frame shares the pixels but has its own fields, so marking it interlaced leaves the
    // original picture unchanged.
    ASSERT_EQ(av_frame_ref(interlaced.get(), pictures.front().get()), 0);
    interlaced->interlaced_frame = 1;
    EXPECT_FALSE(encoder->fits(*interlaced));
    EXPECT_FALSE(H264SpliceEncoder::open(parameters, source.stream->time_base,
                                         source.stream->avg_frame_rate, *interlaced));
    Frame rgb = makeFrame();
    // The size matches and no pixels are attached, so the format is what sets this frame apart.
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = pictures.front()->width;
    rgb->height = pictures.front()->height;
    EXPECT_FALSE(encoder->fits(*rgb));
    EXPECT_FALSE(H264SpliceEncoder::open(parameters, source.stream->time_base,
                                         source.stream->avg_frame_rate, *rgb));
}

} // namespace
