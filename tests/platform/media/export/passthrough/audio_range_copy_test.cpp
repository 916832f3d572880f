// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/audio_range_copy.h"

#include "platform/media/export/passthrough/stored_packets.h"
#include "support/test_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Feeds lists of made-up AAC packets through AudioRangeCopy and compares what comes out with a
// table of expected packets. Each row gives ranges of a source with their places in the output;
// copyRanges plays them in order through one copy object, so a later range can affect how an
// earlier one ends. Packets are told apart by id, and times are in samples, the same unit for
// source and output.
constexpr int D = AV_PKT_FLAG_DISCARD;
constexpr AVRational kTimeBase{1, 48000};
constexpr int64_t kFrame = 1024; // an AAC packet's samples

struct AudioRange {
    int64_t start = 0; // in the source
    int64_t end = 0;
    int64_t placedStart = 0; // in the output
    std::vector<StoredPacket> stored;
};

// Packets `first`, `first + 1`, … of one frame each, back to back from `from`.
std::vector<StoredPacket> frames(int first, int count, int64_t from = 0) {
    std::vector<StoredPacket> stored;
    // Ids and times are independent: frames(10, 10) gives ids 10 to 19 at frames 0 to 9, so
    // packets of a second range can't be mistaken for the first's.
    for (int i = 0; i < count; ++i)
        stored.push_back({first + i, from + i * kFrame, from + i * kFrame, kFrame});
    return stored;
}

// Copies the ranges one after another the way an export does: each range's packets until
// the copy says the range is over, or the source ends.
std::vector<PlacedPacket> copyRanges(const std::vector<AudioRange>& ranges) {
    struct Free {
        void operator()(AVCodecParameters* parameters) const {
            // FFmpeg's free function wants the address of a pointer, which it sets to null; here
            // that is the deleter's own parameter.
            avcodec_parameters_free(&parameters);
        }
    };
    std::unique_ptr<AVCodecParameters, Free> aac(avcodec_parameters_alloc());
    aac->codec_type = AVMEDIA_TYPE_AUDIO;
    aac->codec_id = AV_CODEC_ID_AAC;
    aac->sample_rate = 48000;
    PlacedPackets placed(1);
    AudioRangeCopy copy(placed);
    for (size_t r = 0; r < ranges.size(); ++r) {
        const AudioRange& range = ranges[r];
        // The range keeps its length: source frames 6 to 8 placed at frame 3 end at frame 5.
        const int64_t placedEnd = range.placedStart + range.end - range.start;
        copy.beginRange(
            {kTimeBase, kTimeBase, range.start, range.end, range.placedStart, placedEnd}, *aac,
            r + 1 < ranges.size());
        bool ended = false;
        for (const StoredPacket& stored : range.stored) {
            Packet packet = storedPacket(stored);
            // The copy decides where a range stops, so the list may run well past its end.
            if ((ended = !copy.place(packet.get())))
                break;
        }
        // Only a list that ran out before the copy ended the range is reported as the end of the
        // source.
        if (!ended)
            copy.endOfSource();
    }
    copy.finish();
    return drain(placed);
}

PlacedPacket at(int id, int64_t time) {
    return {id, time, time, kFrame};
}

struct AudioCase {
    const char* what;
    std::vector<AudioRange> ranges;
    std::vector<PlacedPacket> placed;
};

// GoogleTest finds this overload by argument type and prints the row's description when a test
// fails.
void PrintTo(const AudioCase& row, std::ostream* out) {
    *out << row.what;
}

class AudioRangeCopyTest : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioRangeCopyTest, PlacesTheRangesPackets) {
    EXPECT_EQ(copyRanges(GetParam().ranges), GetParam().placed);
}

std::vector<StoredPacket> jittered() {
    std::vector<StoredPacket> stored = frames(0, 3);
    // Six samples late, well within half a packet (512), so it is expected at 1024, not 1030.
    stored[1].pts = stored[1].dts = kFrame + 6;
    stored.push_back({3, 4 * kFrame, 4 * kFrame, kFrame}); // after a gap of one frame
    stored.push_back({4, 5 * kFrame, 5 * kFrame, kFrame});
    stored.push_back({5, 5 * kFrame, 5 * kFrame, kFrame}); // the one before again
    return stored;
}

std::vector<StoredPacket> hidden() {
    std::vector<StoredPacket> stored = frames(0, 4);
    stored[0].flags = D; // the source's priming
    // This one lies inside the range, so its place stays empty: packet 3 is still expected two
    // frames in.
    stored[2].flags = D;
    return stored;
}

// In the seam row, source frame 6 is id 16, placed at frame 3. Its preroll, id 15, therefore lands
// on frame 2, where id 4 of the first range would have been (source frame 4 less the start at 2).
INSTANTIATE_TEST_SUITE_P(
    Rows, AudioRangeCopyTest,
    ::testing::Values(AudioCase{"the first range starts at its place after one packet of preroll",
                                {{2 * kFrame, 5 * kFrame, 0, frames(0, 8)}},
                                {at(1, -kFrame), at(2, 0), at(3, kFrame), at(4, 2 * kFrame)}},
                      AudioCase{"at a seam the next range's preroll takes the place of the earlier "
                                "range's last packet",
                                {{2 * kFrame, 5 * kFrame, 0, frames(0, 8)},
                                 {6 * kFrame, 8 * kFrame, 3 * kFrame, frames(10, 10)}},
                                {at(1, -kFrame), at(2, 0), at(3, kFrame), at(15, 2 * kFrame),
                                 at(16, 3 * kFrame), at(17, 4 * kFrame)}},
                      AudioCase{
                          "packets follow on within half a packet, a longer gap stays, and one "
                          "overlapping by more is left out",
                          {{0, 6 * kFrame, 0, jittered()}},
                          {at(0, 0), at(1, kFrame), at(2, 2 * kFrame), at(3, 4 * kFrame),
                           at(4, 5 * kFrame)}},
                      AudioCase{"what the source's edit list hides is left out but for the preroll",
                                {{kFrame, 4 * kFrame, 0, hidden()}},
                                {at(0, -kFrame), at(1, 0), at(3, 2 * kFrame)}}),
    NameFromWhat());

} // namespace
