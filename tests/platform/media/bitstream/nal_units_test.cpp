// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/nal_units.h"

#include "support/test_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks both directions of storing NAL units behind length fields: lengthPrefixedUnits walks a
// table of access units, and appendLengthPrefixed writes units that the same walk then has to read
// back. In the table, units lists what is found before the walk stops, and whole says whether it
// used up the entire input. Damaged input therefore still yields the units ahead of the damage,
// while an unusable length size yields none.
struct WalkCase {
    const char* what;
    Bytes accessUnit;
    int lengthSize;
    std::vector<Bytes> units;
    bool whole;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WalkCase; a failing row is then shown by its description.
void PrintTo(const WalkCase& row, std::ostream* out) {
    *out << row.what;
}

class LengthPrefixedUnitsTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(LengthPrefixedUnitsTest, WalksTheWholeUnits) {
    const WalkCase& row = GetParam();
    const LengthPrefixedUnits found = lengthPrefixedUnits(row.accessUnit, row.lengthSize);
    // std::span has no equality operator, so the bytes are copied into vectors before the
    // comparison.
    std::vector<Bytes> units;
    for (std::span<const uint8_t> unit : found.units)
        units.emplace_back(unit.begin(), unit.end());
    EXPECT_EQ(units, row.units);
    EXPECT_EQ(found.whole, row.whole);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LengthPrefixedUnitsTest,
    ::testing::Values(
        WalkCase{"units behind four byte lengths",
                 {0, 0, 0, 2, 0x65, 1, 0, 0, 0, 1, 0x41},
                 4,
                 {{0x65, 1}, {0x41}},
                 true},
        WalkCase{"units behind one and two byte lengths read alike",
                 {2, 0x65, 1, 1, 0x41},
                 1,
                 {{0x65, 1}, {0x41}},
                 true},
        WalkCase{"a two byte length reads big endian", {0, 1, 0x65}, 2, {{0x65}}, true},
        WalkCase{"an empty access unit holds no units", {}, 4, {}, true},
        // A zero length would make the next length field pass for a unit header.
        WalkCase{"a zero length ends the walk before it",
                 {0, 0, 0, 1, 0x65, 0, 0, 0, 0, 0x2a, 0, 0, 2},
                 4,
                 {{0x65}},
                 false},
        WalkCase{"a length past the end ends the walk before it",
                 {0, 0, 0, 1, 0x65, 0, 0, 0, 9, 0x41},
                 4,
                 {{0x65}},
                 false},
        WalkCase{
            "a length field cut short ends the walk", {0, 0, 0, 1, 0x65, 0, 0}, 4, {{0x65}}, false},
        WalkCase{"no length size outside one to four bytes", {0, 1, 0x65}, 0, {}, false},
        WalkCase{"five byte lengths are no length size", {0, 0, 0, 0, 1, 0x65}, 5, {}, false}),
    NameFromWhat());

TEST(AppendLengthPrefixed, WritesUnitsThatTheWalkReadsBack) {
    // The middle unit has 0x102 bytes, so both bytes of its length field are nonzero and differ;
    // swapped bytes could not go unnoticed.
    const std::vector<Bytes> units{{0x65, 1}, Bytes(0x102, 7), {0x41}};
    Bytes out;
    for (const Bytes& unit : units)
        EXPECT_TRUE(appendLengthPrefixed(out, unit, 2));
    // Length 00 02, the unit 65 01, then 01 02 as the length of the 258 byte unit.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0, 2, 0x65, 1, 1, 2}));
    const LengthPrefixedUnits read = lengthPrefixedUnits(out, 2);
    EXPECT_TRUE(read.whole);
    std::vector<Bytes> back;
    for (std::span<const uint8_t> unit : read.units)
        back.emplace_back(unit.begin(), unit.end());
    EXPECT_EQ(back, units);
}

TEST(AppendLengthPrefixed, RefusesALengthThatDoesNotFitAndAppendsNothing) {
    // The byte already there shows whether a refused call cleared the output or left part of a
    // length field in it.
    Bytes out{9};
    // Each size is one more than the field can hold: 255 is the limit for one byte and 65535 for
    // two.
    EXPECT_FALSE(appendLengthPrefixed(out, Bytes(256, 7), 1));
    EXPECT_FALSE(appendLengthPrefixed(out, Bytes(0x10000, 7), 2));
    EXPECT_FALSE(appendLengthPrefixed(out, Bytes(1, 7), 0));
    EXPECT_EQ(out, Bytes{9});
    EXPECT_TRUE(appendLengthPrefixed(out, Bytes(255, 7), 1));
    // The 9 from before, one length byte and 255 bytes of unit.
    EXPECT_EQ(out.size(), 257u);
}

} // namespace
