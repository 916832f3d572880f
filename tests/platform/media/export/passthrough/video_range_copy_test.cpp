// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/video_range_copy.h"

#include "platform/media/export/passthrough/stored_packets.h"
#include "support/test_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Feeds made-up packets through VideoRangeCopy and compares what it places with expected tables.
// copyRanges drives the first suite: for each range it calls beginRange, then place until that
// returns false, then endRange, and it drains the queue only after the last range. One copy object
// serves all ranges of a case, because a join depends on what was placed before it. The second
// suite makes the same calls itself, since there the packets' bytes matter rather than their
// times.
constexpr int K = AV_PKT_FLAG_KEY;
constexpr int D = AV_PKT_FLAG_DISCARD;
// Every output time is twice the source's: the copy rescales as it moves.
constexpr AVRational kSourceTimeBase{1, 10};
constexpr AVRational kOutputTimeBase{1, 20};

// avcodec_parameters_free nulls the pointer it is given the address of; here that is only the
// by-value argument. It also frees extradata, which hevcParameters relies on.
struct CodecParametersFree {
    void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
};
using CodecParameters = std::unique_ptr<AVCodecParameters, CodecParametersFree>;

CodecParameters codecParameters(AVCodecID codec) {
    CodecParameters parameters(avcodec_parameters_alloc());
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = codec;
    return parameters;
}

// One stretch of the source, half-open in source ticks: [3, 6) placed at 0 holds the pictures
// shown at 3, 4 and 5, which land at 0, 2 and 4.
struct VideoRange {
    int64_t start = 0; // in the source
    int64_t end = 0;
    int64_t placedStart = 0; // in the output
    std::vector<StoredPacket> stored;
    std::vector<StoredPacket> standIns; // re-encoded last pictures, source timing
    // Source pts of the picture that stays on when those shown after it are lost. With 6 in the
    // open GOP row, picture 4 lands at 6 and lasts 6 ticks instead of 2, up to the range's end at
    // 12.
    std::optional<int64_t> lastCopiedPts;
};

RangeTiming timingOf(const VideoRange& range) {
    // The factor is the ratio of the two time bases and must change with them: [3, 6) placed at 6
    // ends at 6 + 2 * 3 = 12.
    const int64_t placedEnd = range.placedStart + 2 * (range.end - range.start);
    return {kSourceTimeBase, kOutputTimeBase, range.start, range.end, range.placedStart, placedEnd};
}

// Copies the ranges one after another the way an export does: each range's packets until
// the copy says the range is over, then its end.
std::vector<PlacedPacket> copyRanges(const std::vector<VideoRange>& ranges,
                                     const AVCodecParameters& source,
                                     const AVCodecParameters& output, PlacedPackets& placed) {
    VideoRangeCopy copy(placed, output);
    for (const VideoRange& range : ranges) {
        // beginRange gets this by address, so it has to stay alive until endRange has run.
        CopiedRangeEnd end{{}, {}, range.lastCopiedPts, {}};
        for (const StoredPacket& standIn : range.standIns)
            end.standIns.push_back(storedPacket(standIn));
        copy.beginRange(timingOf(range), source, &end);
        for (const StoredPacket& stored : range.stored) {
            Packet packet = storedPacket(stored);
            if (!copy.place(packet.get()))
                break;
        }
        copy.endRange();
    }
    return drain(placed);
}

struct VideoCase {
    const char* what;
    std::vector<VideoRange> ranges;
    std::vector<PlacedPacket> placed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in VideoCase's namespace.
void PrintTo(const VideoCase& row, std::ostream* out) {
    *out << row.what;
}

class VideoRangeCopyTest : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoRangeCopyTest, PlacesTheRangesPictures) {
    const VideoCase& row = GetParam();
    // The packets hold an id byte, not a real picture. MPEG-4 Part 2 has no length-prefixed NAL
    // units, so the ids can be expected back unchanged.
    const CodecParameters source = codecParameters(AV_CODEC_ID_MPEG4);
    PlacedPackets placed(3);
    EXPECT_EQ(copyRanges(row.ranges, *source, *source, placed), row.placed);
}

// An open GOP in decode order: the I picture shown at 3 leads two B-frames shown before it,
// and the one shown at 9 leads two shown at 7 and 8; a P picture after the range follows.
const std::vector<StoredPacket> kOpenGop = {
    {1, 3, -1, 1, K}, {2, 1, 0},       {3, 2, 1}, {4, 6, 2}, {5, 4, 3},
    {6, 5, 4},        {7, 9, 5, 1, K}, {8, 7, 6}, {9, 8, 7}, {10, 12, 8},
};

// In the join row, the second range's first packet has dts 2, one source tick before the start at
// 3, which maps to 6 - 2 = 4. Picture 3 already has decode time 4, so 5 is expected, still below
// the next packet's 6. In the hidden picture row, picture 1 keeps its duration of 2, and nothing
// covers output times 2 to 6.
INSTANTIATE_TEST_SUITE_P(
    Rows, VideoRangeCopyTest,
    ::testing::Values(
        VideoCase{"a closed GOP range starts at its keyframe and stops at the next one",
                  {{3,
                    6,
                    0,
                    {{1, 0, 0, 1, K},
                     {2, 1, 1},
                     {3, 2, 2},
                     {4, 3, 3, 1, K},
                     {5, 4, 4},
                     {6, 5, 5},
                     {7, 6, 6, 1, K},
                     {8, 7, 7}},
                    {},
                    {}}},
                  {{4, 0, 0, 2}, {5, 2, 2, 2}, {6, 4, 4, 2}}},
        VideoCase{"an open GOP loses the leading pictures of both ends and the last one "
                  "shown stays on in their time",
                  {{3, 9, 0, kOpenGop, {}, 6}},
                  {{1, 0, -8, 2}, {4, 6, -2, 6}, {5, 2, 0, 2}, {6, 4, 2, 2}}},
        VideoCase{"re-encoded stand-ins take the end keyframe's decode slot and theirs",
                  {{3, 9, 0, kOpenGop, {{20, 7, 5}, {21, 8, 6}}, {}}},
                  {{1, 0, -8, 2},
                   {4, 6, -2, 2},
                   {5, 2, 0, 2},
                   {6, 4, 2, 2},
                   {20, 8, 4, 2},
                   {21, 10, 6, 2}}},
        VideoCase{"a hidden picture stops the copy until a keyframe shown after it, whose "
                  "last picture stays until the range ends",
                  {{0,
                    6,
                    0,
                    {{1, 0, 0, 1, K},
                     {2, 1, 1, 1, D},
                     {3, 2, 2},
                     {4, 3, 3, 1, K},
                     {5, 4, 4},
                     {6, 6, 6, 1, K}},
                    {},
                    {}}},
                  {{1, 0, 0, 2}, {4, 6, 6, 2}, {5, 8, 8, 4}}},
        VideoCase{
            "a join keeps decode times rising where the second source's reorder "
            "delay would make them meet",
            {{0, 3, 0, {{1, 0, 0, 1, K}, {2, 1, 1}, {3, 2, 2}, {4, 3, 3, 1, K}}, {}, {}},
             {3,
              6,
              6,
              {{5, 3, 2, 1, K}, {6, 5, 3}, {7, 4, 4}, {8, 6, 5, 1, K}, {9, 7, 6}},
              {},
              {}}},
            {{1, 0, 0, 2}, {2, 2, 2, 2}, {3, 4, 4, 2}, {5, 6, 5, 2}, {6, 10, 6, 2}, {7, 8, 8, 2}}}),
    NameFromWhat());

// 'hvcC' with four-byte NAL unit lengths, as far as the copy reads it.
CodecParameters hevcParameters() {
    CodecParameters parameters = codecParameters(AV_CODEC_ID_HEVC);
    constexpr int kSize = 23;
    // Has to come from FFmpeg's allocator, because avcodec_parameters_free releases it. The zeroed
    // padding is not counted in extradata_size.
    parameters->extradata = static_cast<uint8_t*>(av_mallocz(kSize + AV_INPUT_BUFFER_PADDING_SIZE));
    parameters->extradata[0] = 1;
    // The low two bits hold the size of a length field minus one, so 3 means four bytes.
    parameters->extradata[21] = 3;
    parameters->extradata_size = kSize;
    return parameters;
}

using Bytes = std::vector<uint8_t>;
// The unit type sits one bit up in the first byte of an HEVC NAL header: type 21 gives 42, type 16
// gives 32.
constexpr uint8_t kCra = 21 << 1, kBla = 16 << 1;

struct SpliceCase {
    const char* what;
    Bytes stored;      // each picture of both ranges
    Bytes secondStart; // the first picture of the second range, as written
};

void PrintTo(const SpliceCase& row, std::ostream* out) {
    *out << row.what;
}

class VideoRangeCopySpliceTest : public ::testing::TestWithParam<SpliceCase> {};

// Two ranges of two pictures each from the same HEVC stream.
TEST_P(VideoRangeCopySpliceTest, MarksOnlyALaterRangesFirstPicture) {
    const SpliceCase& row = GetParam();
    const CodecParameters hevc = hevcParameters();
    PlacedPackets placed(0);
    VideoRangeCopy copy(placed, *hevc);
    for (int64_t range = 0; range < 2; ++range) {
        copy.beginRange({kSourceTimeBase, kOutputTimeBase, 0, 2, 4 * range, 4 * range + 4}, *hevc,
                        nullptr);
        // The third packet, at t = 2, lies on the range's end and is not among the four pictures
        // expected.
        for (int64_t t = 0; t < 3; ++t) {
            Packet packet = makePacket();
            ASSERT_EQ(av_new_packet(packet.get(), static_cast<int>(row.stored.size())), 0);
            std::copy(row.stored.begin(), row.stored.end(), packet->data);
            packet->pts = packet->dts = t;
            packet->flags = t == 0 ? K : 0;
            if (!copy.place(packet.get()))
                break;
        }
        copy.endRange();
    }
    std::vector<Bytes> written;
    Packet out = makePacket();
    while (!placed.empty()) {
        placed.popFront(out.get());
        written.emplace_back(out->data, out->data + out->size);
    }
    // Every stored picture starts with a CRA unit, so the second and fourth staying unchanged
    // shows that the mark depends on the place in the range, not on the bytes alone.
    EXPECT_EQ(written, (std::vector<Bytes>{row.stored, row.stored, row.secondStart, row.stored}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VideoRangeCopySpliceTest,
    ::testing::Values(SpliceCase{"a CRA picture becomes a broken link",
                                 {0, 0, 0, 2, kCra, 1},
                                 {0, 0, 0, 2, kBla, 1}},
                      SpliceCase{"every CRA unit of the picture is marked",
                                 {0, 0, 0, 2, kCra, 1, 0, 0, 0, 1, kCra},
                                 {0, 0, 0, 2, kBla, 1, 0, 0, 0, 1, kBla}},
                      // The next length field's first byte would pass for a CRA header.
                      SpliceCase{"a zero length leaves the bytes after it as they are",
                                 {0, 0, 0, 2, kCra, 1, 0, 0, 0, 0, kCra, 0, 0, 2},
                                 {0, 0, 0, 2, kBla, 1, 0, 0, 0, 0, kCra, 0, 0, 2}}),
    NameFromWhat());

} // namespace
