// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/splice/reencoded_run.h"

#include "platform/base/cancellation.h"
#include "platform/media/bitstream/h264_avcc.h"
#include "platform/media/input/asset.h"

#include "support/fixtures.h"
#include "support/media_log_capture.h"
#include "support/media_probe.h"
#include "support/test_names.h"

#include <gtest/gtest.h>

#include <algorithm>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using Bytes = std::vector<uint8_t>;

// Re-encodes a range of shown pictures from a fixture and checks that the run can stand in for
// them between copied packets. Each row names a file and a range, whose frame numbers are turned
// into timestamps through a full decode of that file, which also supplies the pictures to compare
// with. The run is then checked twice: its timestamps and flags against the stored packets, and
// its pictures by decoding them with the description of the encoder that made them. SharedEncoder
// supplies that encoder through a callback and has to outlive both the callback and the
// description. Further tests cover runs that yield nothing, progress reports and cancellation.
struct Row {
    const char* what;
    const char* file;
    int from; // the range's first frame, in presentation order
    int to;   // the frame after its last; the frame count for the track's end
};

class ReencodedRunOf : public ::testing::TestWithParam<Row> {};

// The encoder a track's runs share, opened for its first pictures.
struct SharedEncoder {
    std::optional<H264SpliceEncoder> encoder;
    // The callback captures `this`, so the SharedEncoder must stay where it is for as long as the
    // callback may be called.
    SpliceEncoderFor get() {
        return [this](const AVCodecParameters& parameters, AVRational timeBase,
                      AVRational frameRate, const AVFrame& picture) -> const H264SpliceEncoder* {
            // The first request opens the encoder and later ones get the same one, whatever they
            // pass. After a failed open the optional stays empty and the next request tries again.
            if (!encoder)
                encoder = H264SpliceEncoder::open(parameters, timeBase, frameRate, picture);
            // The pointer refers into the optional, which keeps ownership; null says that there is
            // no encoder.
            return encoder ? &*encoder : nullptr;
        };
    }
};

// The stored packet shown at `pts`, its bytes as stored.
Bytes storedPacketShownAt(const std::filesystem::path& file, int64_t pts) {
    media_probe::Decoding source = media_probe::openDecoding(file, AVMEDIA_TYPE_VIDEO);
    Packet packet = makePacket();
    while (av_read_frame(source.context.get(), packet.get()) >= 0) {
        // Releases the packet at the end of each turn and also on the return below, where the
        // bytes have been copied out by then.
        const PacketUnref release{packet.get()};
        // Timestamps of different streams can coincide, so the stream is compared too.
        if (packet->stream_index == source.stream->index && packet->pts == pts)
            return Bytes(packet->data, packet->data + packet->size);
    }
    // Empty when no packet of the stream has that timestamp.
    return {};
}

CodecContext decoderWith(const AVCodecParameters& parameters, const Bytes& description) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    CodecContext decoder(avcodec_alloc_context3(codec));
    EXPECT_GE(avcodec_parameters_to_context(decoder.get(), &parameters), 0);
    // Frees the source's description, copied in by the call above, so that the combined one can
    // take its place.
    av_freep(&decoder->extradata);
    // The zeroed padding is required by libavcodec, and the codec context takes over the buffer.
    decoder->extradata =
        static_cast<uint8_t*>(av_mallocz(description.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(description.begin(), description.end(), decoder->extradata);
    decoder->extradata_size = static_cast<int>(description.size());
    EXPECT_EQ(avcodec_open2(decoder.get(), codec, nullptr), 0);
    return decoder;
}

// As media_probe gives the source's pictures: luma scaled to full range.
media_probe::Picture grayOf(const AVFrame& frame) {
    media_probe::Picture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    // The cast comes before the multiplication so that the product is computed as size_t, not int.
    picture.luma.resize(static_cast<size_t>(frame.width) * frame.height);
    // The size stays the same, so no neighbouring pixels are blended. Limited-range luma is
    // stretched: 16 becomes 0 and 235 becomes 255. Comparing it unstretched with the reference
    // would lower the similarity for no real difference.
    const SwsHandle scale(sws_getContext(
        frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
        frame.height, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr));
    uint8_t* planes[1] = {picture.luma.data()};
    const int strides[1] = {frame.width};
    sws_scale(scale.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    return picture;
}

} // namespace

// The run holds exactly the range's pictures, shown when the source shows them, decoding
// on their own (with the description that adds the run's parameter sets) to pictures
// that look like the source's, and decoding before the copied picture that follows them.
TEST_P(ReencodedRunOf, HoldsTheRangesPicturesAndDecodesBeforeWhatFollows) {
    const Row& row = GetParam();
    const std::filesystem::path file = fixture(row.file);
    const media_probe::Decoded reference = media_probe::decodeVideo(file);
    ASSERT_EQ(reference.errors, 0);
    // `to` may equal the number of pictures but not exceed it: with 270 pictures, 270 stands for
    // the track's end.
    ASSERT_LT(row.to, static_cast<int>(reference.pictures.size()) + 1);
    const std::vector<media_probe::Picture>& shown = reference.pictures;
    const int64_t startTs = shown[static_cast<size_t>(row.from)].pts;
    // The end is exclusive. At the end of the track there is no next picture to take it from, so
    // the largest timestamp serves as no limit.
    const int64_t endTs = row.to < static_cast<int>(shown.size())
                              ? shown[static_cast<size_t>(row.to)].pts
                              : std::numeric_limits<int64_t>::max();

    ExportSource source(file, Asset::open(file).videoTracks().front().trackID, MediaType::Video);
    SharedEncoder shared;
    std::optional<ReencodedRun> run;
    {
        // The inner block ends this capture before the second one starts further down, so encoding
        // and decoding errors are checked apart.
        const MediaLogCapture log(AV_LOG_ERROR);
        run = reencodeShownRange(source, startTs, endTs, shared.get());
        EXPECT_EQ(log.lines(), std::vector<std::string>{});
    }
    ASSERT_TRUE(run);
    // The range is half-open: from 10 to 60 makes 50 packets, for pictures 10 to 59.
    ASSERT_EQ(run->packets.size(), static_cast<size_t>(row.to - row.from));
    EXPECT_GT(run->reorderDelay, 0); // every fixture here has B-frames

    const media_probe::File stored = media_probe::probe(file);
    const std::vector<media_probe::Packet> packets =
        stored.packetsOf(stored.streamOf(AVMEDIA_TYPE_VIDEO));
    // Looks for the stored packet of the picture right after the range. A range to the track's end
    // finds none, and the checks that depend on it are skipped.
    const auto after = std::find_if(packets.begin(), packets.end(),
                                    [&](const auto& packet) { return packet.pts == endTs; });
    for (size_t i = 0; i < run->packets.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const AVPacket& packet = *run->packets[i];
        EXPECT_EQ(packet.pts, shown[static_cast<size_t>(row.from) + i].pts);
        // The run itself does not reorder, so one constant shift gives the decode times. If the
        // delay were two frames, the picture shown at frame 59 would decode at 57, leaving 58 for
        // a keyframe shown at 60.
        EXPECT_EQ(packet.dts, packet.pts - run->reorderDelay);
        EXPECT_EQ((packet.flags & AV_PKT_FLAG_KEY) != 0, i == 0);
        EXPECT_GT(packet.duration, 0);
        // A run that ends at a keyframe decodes before it.
        if (after != packets.end() && after->key) {
            // Decode times must keep rising across the join, and equal ones would not do.
            EXPECT_LT(packet.dts, after->dts);
        }
    }

    const AVCodecParameters& parameters = *source.stream()->codecpar;
    // A run exists, so the callback must have opened the encoder and the optional can be read.
    const Bytes& description = shared.encoder->sampleDescription();
    const MediaLogCapture log(AV_LOG_ERROR);
    CodecContext decoder = decoderWith(parameters, description);
    std::vector<Frame> decoded;
    auto receive = [&] {
        for (Frame frame = makeFrame(); avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
             frame = makeFrame())
            decoded.push_back(std::move(frame));
    };
    for (const Packet& packet : run->packets) {
        ASSERT_GE(avcodec_send_packet(decoder.get(), packet.get()), 0);
        // Pictures are taken after each packet, because a decoder with a full output refuses
        // further input.
        receive();
    }
    // The null packet makes the decoder give out the pictures it still holds.
    ASSERT_GE(avcodec_send_packet(decoder.get(), nullptr), 0);
    receive();
    ASSERT_EQ(decoded.size(), run->packets.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        EXPECT_EQ(decoded[i]->decode_error_flags, 0) << i;
        // Picture i of the run is picture from + i of the source: for the range from 10, the first
        // one is compared with shown[10].
        EXPECT_GE(media_probe::ssim(grayOf(*decoded[i]), shown[static_cast<size_t>(row.from) + i]),
                  0.99)
            << i;
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{});

    // Two IDR pictures in a row differ in their id.
    if (after != packets.end() && after->key) {
        const Bytes next = storedPacketShownAt(file, endTs);
        const std::optional<uint32_t> nextId =
            h264::idrPicIdOf(next, {parameters.extradata, size_t(parameters.extradata_size)});
        if (nextId) {
            // H.264 demands this of consecutive IDR pictures; with equal ids, a decoder could take
            // the slices of both for one picture.
            EXPECT_NE(run->idrPicId, *nextId);
            // The id the run reports must also be the one written in its first slice header.
            EXPECT_EQ(h264::idrPicIdOf({run->packets[0]->data, size_t(run->packets[0]->size)},
                                       description),
                      run->idrPicId);
        }
    }
}

// The rows place the range's ends where the picture types differ. Both numbers count shown
// pictures and the second is exclusive, so 43, 44 is a run of a single picture and 59, 60 one that
// is nothing but its IDR picture.
INSTANTIATE_TEST_SUITE_P(
    ReencodedRun, ReencodedRunOf,
    ::testing::Values(
        // Closed GOPs of 60 frames, two B-frames, CABAC.
        Row{"closed GOP up to its IDR picture", "gop2_9s.mp4", 10, 60},
        Row{"the frame right before an IDR picture", "gop2_9s.mp4", 59, 60},
        Row{"from an IDR picture", "gop2_9s.mp4", 60, 75},
        Row{"inside one closed GOP", "gop2_9s.mp4", 71, 100},
        Row{"to the end of the track", "gop2_9s.mp4", 250, 270},
        // Open GOPs of 45 frames, a B-pyramid: I pictures with leading pictures.
        Row{"up to an open GOP's I picture", "h264_open_gop.mp4", 20, 45},
        Row{"a leading picture alone", "h264_open_gop.mp4", 43, 44},
        Row{"from an open GOP's I picture", "h264_open_gop.mp4", 45, 52},
        Row{"from a reference B picture", "h264_open_gop.mp4", 62, 70},
        // CAVLC, three slices, five B-frames, weighted prediction.
        Row{"three CAVLC slices across a GOP", "h264_open_gop_cavlc.mp4", 50, 70}),
    NameFromWhat());

TEST(ReencodedRun, NothingWithoutAnEncoderOrPictures) {
    const std::filesystem::path file = fixture("gop2_9s.mp4");
    ExportSource source(file, Asset::open(file).videoTracks().front().trackID, MediaType::Video);
    // An empty callback gives no run, and neither does one that returns null further down; both
    // come back as an empty optional, not as an exception.
    EXPECT_FALSE(reencodeShownRange(source, 0, 10000, {}));
    const SpliceEncoderFor none = [](const AVCodecParameters&, AVRational, AVRational,
                                     const AVFrame&) -> const H264SpliceEncoder* {
        return nullptr;
    };
    EXPECT_FALSE(reencodeShownRange(source, 0, 10000, none));
    SharedEncoder shared;
    // Here an encoder could be had, but start and end are equal, so the range holds no picture.
    EXPECT_FALSE(reencodeShownRange(source, 5000, 5000, shared.get()));
}

// Each picture is told as it is encoded, in the order shown; a stop asked for meanwhile
// ends the run before the next picture.
TEST(ReencodedRun, TellsEachPictureEncodedAndStopsBeforeTheNextWhenAsked) {
    const std::filesystem::path file = fixture("gop2_9s.mp4");
    const std::vector<media_probe::Picture> shown = media_probe::decodeVideo(file).pictures;
    // Pictures up to index 100 are read below, which takes at least 101 of them.
    ASSERT_GT(shown.size(), 100u);
    // Inside the GOP that starts at picture 60.
    const int64_t startTs = shown[71].pts, endTs = shown[100].pts;
    ExportSource source(file, Asset::open(file).videoTracks().front().trackID, MediaType::Video);
    SharedEncoder shared;
    std::vector<int64_t> told;
    // Pictures 60 to 70 lie in the same GOP before the range. They may be needed for decoding but
    // must not be reported.
    ASSERT_TRUE(reencodeShownRange(source, startTs, endTs, shared.get(), {},
                                   [&](int64_t pts) { told.push_back(pts); }));
    std::vector<int64_t> expected;
    for (size_t i = 71; i < 100; ++i)
        expected.push_back(shown[i].pts);
    // Compares the order as well as the values: 29 timestamps, for pictures 71 to 99.
    EXPECT_EQ(told, expected);

    // The second run reports into the same vector, so the timestamps of the first must go.
    told.clear();
    std::stop_source stop;
    // The encoder opened for the first run is used again here.
    EXPECT_THROW(reencodeShownRange(source, startTs, endTs, shared.get(), stop.get_token(),
                                    [&](int64_t pts) {
                                        told.push_back(pts);
                                        // The stop is requested from inside the callback, so it is
                                        // in place before the sixth picture can be encoded, and
                                        // the count does not depend on timing.
                                        if (told.size() == 5)
                                            stop.request_stop();
                                    }),
                 CancellationError);
    // A sixth entry would mean that the run went on after the stop; fewer would mean that it ended
    // before the request.
    EXPECT_EQ(told.size(), 5u);
}
