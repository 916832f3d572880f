// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/rbsp_bits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the bit layer that parameter sets and slice headers are read and written through:
// escapeRbsp against unescapeRbsp, and RbspWriter against RbspReader. Codes are also compared with
// bit patterns written out by hand, since a writer and a reader with the same mistake would still
// agree with each other. The patterns come from bitString, which takes the most significant bit of
// each byte first; its count must not exceed the bits in the vector, as nothing checks the index.
std::string bitString(const Bytes& bytes, size_t count) {
    std::string bits;
    for (size_t at = 0; at < count; ++at)
        bits += ((bytes[at / 8] >> (7 - at % 8)) & 1) ? '1' : '0';
    return bits;
}

TEST(Rbsp, EmulationPreventionBytesGoInAndComeOut) {
    struct Case {
        Bytes rbsp;
        Bytes stored;
    };
    // Each pair is run in both directions. Two zeros followed by a byte of 03 or less get a 03
    // between them, so 00 00 01 becomes 00 00 03 01 while 00 00 04 stays. The count of zeros
    // starts again after an inserted 03, which is why four zeros at the end take two of them.
    const Case cases[] = {
        {{0x65, 0x88, 0x01}, {0x65, 0x88, 0x01}},
        {{0x00, 0x00, 0x00, 0x80}, {0x00, 0x00, 0x03, 0x00, 0x80}},
        {{0x00, 0x00, 0x01, 0x00, 0x00, 0x02}, {0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x02}},
        {{0x00, 0x00, 0x03}, {0x00, 0x00, 0x03, 0x03}},
        {{0x00, 0x00, 0x04}, {0x00, 0x00, 0x04}},
        // cabac_zero_words at the end: the last zeros are followed by 03 as well.
        {{0x80, 0x00, 0x00, 0x00, 0x00}, {0x80, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03}},
        {{0x01, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x03}},
        {{0x00, 0x01, 0x00, 0x01}, {0x00, 0x01, 0x00, 0x01}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(escapeRbsp(each.rbsp), each.stored);
        EXPECT_EQ(unescapeRbsp(each.stored), each.rbsp);
    }
    // The start of a payload only, and where its bytes lie in the stored form.
    const Bytes stored = {0x65, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x07};
    // The limit counts payload bytes, not stored ones: four of them use up five stored bytes here.
    // A limit beyond the end gives the whole payload, ten stored bytes less two escapes.
    EXPECT_EQ(unescapeRbsp(stored, 4), (Bytes{0x65, 0x00, 0x00, 0x01}));
    EXPECT_EQ(unescapeRbsp(stored, 100).size(), 8u);
    // Indexed by payload offset. The jumps from 2 to 4 and from 6 to 8 step over the escapes, and
    // the last entry maps the payload's end to the stored end.
    const size_t offsets[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (size_t offset = 0; offset < std::size(offsets); ++offset)
        EXPECT_EQ(storedOffset(stored, offset), offsets[offset]) << offset;
    // A stored 00 00 03 followed by a byte above 03 is still an escape to remove.
    EXPECT_EQ(unescapeRbsp(Bytes{0x00, 0x00, 0x03, 0x04}), (Bytes{0x00, 0x00, 0x04}));
}

TEST(Rbsp, ExpGolombCodesAndFieldsReadBackAsWritten) {
    struct Case {
        bool isSigned;
        int64_t value;
        const char* bits;
    };
    // An unsigned value is written as value + 1 in binary behind one zero fewer than it has bits:
    // 7 gives 1000 behind 000. Signed values are first mapped to 0, 1, -1, 2, -2 and so on, so -2
    // is sent as 4, which is 101 behind 00.
    const Case cases[] = {
        {false, 0, "1"},     {false, 1, "010"},     {false, 2, "011"},
        {false, 3, "00100"}, {false, 7, "0001000"}, {false, 254, "000000011111111"},
        {true, 0, "1"},      {true, 1, "010"},      {true, -1, "011"},
        {true, 2, "00100"},  {true, -2, "00101"},   {true, -64, "000000010000001"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.value);
        RbspWriter writer;
        if (each.isSigned)
            writer.se(static_cast<int32_t>(each.value));
        else
            writer.ue(static_cast<uint32_t>(each.value));
        // The bytes alone don't tell how much of the last one is used, so the length in bits comes
        // from the writer.
        const size_t length = writer.position();
        const Bytes bytes = writer.take();
        EXPECT_EQ(bitString(bytes, length), each.bits);
        RbspReader reader(bytes);
        EXPECT_EQ(each.isSigned ? reader.se() : static_cast<int64_t>(reader.ue()), each.value);
        EXPECT_EQ(reader.position(), length);
    }

    // The widest values, and fields of every width at odd offsets.
    RbspWriter writer;
    // Both codes are 63 bits long, 31 zeros and 32 bits, so the fields after them start at bit
    // 126, off a byte boundary.
    writer.ue(0xfffffffe);
    writer.se(-0x7fffffff);
    for (int width = 1; width <= 32; ++width)
        writer.bits(0xa5a5a5a5u, width);
    const Bytes bytes = writer.take();
    RbspReader reader(bytes);
    EXPECT_EQ(reader.ue(), 0xfffffffeu);
    EXPECT_EQ(reader.se(), -0x7fffffff);
    // Width 32 has its own branch because shifting a 32 bit value by 32 is undefined.
    for (int width = 1; width <= 32; ++width)
        EXPECT_EQ(reader.bits(width), width == 32 ? 0xa5a5a5a5u : 0xa5a5a5a5u & ((1u << width) - 1))
            << width;
}

TEST(Rbsp, ReadingPastTheEndOrAnOverlongCodeIsAnError) {
    // A single 1 and seven zeros: the code for 0 takes the first bit, which leaves one bit too few
    // for a field of eight.
    const Bytes one = {0x80};
    RbspReader reader(one);
    EXPECT_EQ(reader.ue(), 0u);
    EXPECT_THROW(reader.bits(8), BitstreamError);
    // Forty zeros without a 1, where the longest code for a 32 bit value starts with 31.
    const Bytes zeros(5, 0);
    RbspReader overlong(zeros);
    EXPECT_THROW(overlong.ue(), BitstreamError);
    RbspReader empty(Bytes{});
    EXPECT_THROW(empty.flag(), BitstreamError);
    // The writer refuses what it cannot write as asked, rather than writing something else.
    RbspWriter writer;
    EXPECT_THROW(writer.bits(0, 33), BitstreamError);
    EXPECT_THROW(writer.bits(0, -1), BitstreamError);
    // It would map to 2^32, one more than 32 bits can hold; INT32_MIN + 1 is the lowest value that
    // can be written.
    EXPECT_THROW(writer.se(INT32_MIN), BitstreamError);
    // Refused calls leave no bits behind, so the same writer can go on being used.
    EXPECT_EQ(writer.position(), 0u);
    writer.se(INT32_MIN + 1);
    const Bytes written = writer.take();
    RbspReader back(written);
    EXPECT_EQ(back.se(), INT32_MIN + 1);
}

TEST(Rbsp, CopiesAnyRangeOfBitsToAnyOffset) {
    const Bytes source = {0x9c, 0x3f, 0x00, 0xe1, 0x5a, 0x77, 0x02};
    const std::string all = bitString(source, source.size() * 8);
    struct Case {
        int lead; // bits written first
        size_t begin, end;
    };
    // The end is exclusive. The cases cover aligned and shifted copies, a single bit that
    // completes a byte (7, 9, 10) and an empty range (1, 13, 13).
    for (const Case& each : {Case{0, 0, 56}, Case{3, 0, 56}, Case{0, 5, 51}, Case{7, 9, 10},
                             Case{1, 13, 13}, Case{6, 2, 40}}) {
        RbspWriter writer;
        writer.bits(0, each.lead);
        writer.copy(source, each.begin, each.end);
        const size_t length = static_cast<size_t>(each.lead) + each.end - each.begin;
        EXPECT_EQ(writer.position(), length);
        const Bytes out = writer.take();
        EXPECT_EQ(bitString(out, length).substr(static_cast<size_t>(each.lead)),
                  all.substr(each.begin, each.end - each.begin));
    }
    RbspWriter writer;
    // The source has 56 bits, so this range ends one bit past it.
    EXPECT_THROW(writer.copy(source, 8, 57), BitstreamError);
}

TEST(Rbsp, AlignmentFillsTheByteWithOnesOrZeros) {
    // The first 1 is filled up with seven ones to ff; then 01 and six zeros make 40.
    RbspWriter writer;
    writer.bits(1, 1);
    writer.align(true);
    writer.bits(1, 2);
    writer.align(false);
    writer.align(true); // already aligned: nothing
    EXPECT_EQ(writer.take(), (Bytes{0xff, 0x40}));
}

} // namespace
