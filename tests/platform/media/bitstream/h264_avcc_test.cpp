// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/h264_avcc.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::span<const uint8_t> span) {
    return Bytes(span.begin(), span.end());
}

TEST(H264Avcc, SplitsAnAnnexBStreamIntoItsUnits) {
    struct Case {
        Bytes stream;
        std::vector<Bytes> units;
    };
    for (const Case& each : {
             Case{{0, 0, 1, 0x67, 0xaa, 0, 0, 0, 1, 0x68, 0xbb, 0}, {{0x67, 0xaa}, {0x68, 0xbb}}},
             Case{{0, 0, 0, 1, 0x65, 0, 0, 3, 1}, {{0x65, 0, 0, 3, 1}}},
             Case{{0x65, 1, 2}, {}},       // no start code: nothing to split
             Case{{0, 0, 1, 0, 0, 1}, {}}, // start codes with nothing between them
         }) {
        std::vector<Bytes> units;
        for (std::span<const uint8_t> unit : h264::annexBUnits(each.stream))
            units.push_back(bytesOf(unit));
        EXPECT_EQ(units, each.units);
    }
}

TEST(H264Avcc, TellsPicturesNothingReferencesFromTheirFirstSlice) {
    struct Case {
        Bytes unit;
        int lengthSize;
        bool unreferenced;
    };
    for (const Case& each : {
             Case{{0, 0, 0, 2, 0x06, 5, 0, 0, 0, 1, 0x01}, 4, true}, // SEI, then a B slice
             Case{{0, 0, 0, 1, 0x21, 0, 0, 0, 1, 0x01}, 4, false},   // the first slice decides
             Case{{0, 1, 0x65}, 2, false},                           // IDR
             Case{{1, 0x01}, 1, true},
             Case{{0, 0, 0, 9, 0x01}, 4, false}, // a length past the end: unsure
             Case{{0, 0, 0, 0, 0x01}, 4, false},
             Case{{0x01}, 0, false},
         }) {
        EXPECT_EQ(h264::isUnreferencedPicture(each.unit, each.lengthSize), each.unreferenced);
    }
}

// An avcC record with these sets (whole NAL units) and what follows them.
Bytes avcC(const std::vector<Bytes>& sps, const std::vector<Bytes>& pps, const Bytes& rest = {}) {
    Bytes out = {1, 100, 0, 30, 0xff, static_cast<uint8_t>(0xe0 | sps.size())};
    for (const std::vector<Bytes>* sets : {&sps, &pps}) {
        if (sets == &pps)
            out.push_back(static_cast<uint8_t>(pps.size()));
        for (const Bytes& set : *sets) {
            out.push_back(static_cast<uint8_t>(set.size() >> 8));
            out.push_back(static_cast<uint8_t>(set.size()));
            out.insert(out.end(), set.begin(), set.end());
        }
    }
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Minimal parameter sets: a Baseline SPS and a PPS, each with the id given.
Bytes sps(uint8_t idCode) {
    return {0x67, 66, 0, 30, idCode, 0xe8};
}
Bytes pps(uint8_t idCode) {
    return {0x68, idCode, 0xe0};
}

TEST(H264Avcc, AddsParameterSetsToASampleDescription) {
    // ue(v) 0 is the bit 1, ue(v) 1 is 010: the ids sit in the top bits of these bytes.
    const Bytes rest = {0xfd, 0xf8, 0xf8, 0}; // the High profiles' extension, kept as it was
    const Bytes original = avcC({sps(0xf0)}, {pps(0xce)}, rest);
    const std::optional<h264::ParameterSetIds> before = h264::avcCParameterSetIds(original);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->sps, std::vector<uint32_t>{0});
    EXPECT_EQ(before->pps, std::vector<uint32_t>{0});
    EXPECT_EQ(before->lengthSize, 4);

    const std::optional<Bytes> added = h264::avcCWithParameterSets(original, sps(0x5e), pps(0x4b));
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, avcC({sps(0xf0), sps(0x5e)}, {pps(0xce), pps(0x4b)}, rest));
    const std::optional<h264::ParameterSetIds> after = h264::avcCParameterSetIds(*added);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->sps, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(after->pps, (std::vector<uint32_t>{0, 1}));

    // Records that are not whole are refused, not read past their end.
    for (const Bytes& broken :
         {Bytes{}, Bytes{0, 100, 0, 30, 0xff, 0xe1, 0, 2, 0x67, 66, 0},
          Bytes{1, 100, 0, 30, 0xff, 0xe1, 0, 9, 0x67, 66, 0},
          Bytes{1, 100, 0, 30, 0xff, 0xe1, 0, 0, 1},
          Bytes{1, 100, 0, 30, 0xff, 0xe1, 0, 1, 0x67, 1}, Bytes{1, 100, 0, 30, 0xff, 0xe1}}) {
        EXPECT_FALSE(h264::avcCParameterSetIds(broken));
        EXPECT_FALSE(h264::avcCWithParameterSets(broken, sps(0x5e), pps(0x4b)));
    }
    // The count of SPS has five bits.
    EXPECT_FALSE(h264::avcCWithParameterSets(avcC(std::vector<Bytes>(31, sps(0xf0)), {pps(0xce)}),
                                             sps(0x5e), pps(0x4b)));
}

} // namespace
