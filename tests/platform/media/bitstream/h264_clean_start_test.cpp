// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/h264_clean_start.h"

#include "support/test_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Slice payloads open with first_mb_in_slice (ue 0: bit 1) and slice_type (ue), then the
// stop bit: 0xE0 a P slice (0), 0xB8 an I slice (2), 0x88 an I slice of an all-I picture
// (7), 0x9A a P slice of an all-P picture (5), 0xA0 a B slice (1), 0x96 an SI slice (4).
struct StartCase {
    const char* what;
    Bytes accessUnit;
    int lengthSize;
    H264Start start;
};

void PrintTo(const StartCase& row, std::ostream* out) {
    *out << row.what;
}

class H264StartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(H264StartTest, ReadsTheFirstSlice) {
    const StartCase& row = GetParam();
    EXPECT_EQ(h264StartOf(row.accessUnit, row.lengthSize), row.start);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, H264StartTest,
    ::testing::Values(
        StartCase{"an IDR picture", {0, 0, 0, 2, 0x65, 0x88}, 4, H264Start::Clean},
        StartCase{
            "an I picture that is no IDR picture", {0, 0, 0, 2, 0x41, 0xB8}, 4, H264Start::Clean},
        StartCase{"an all-I picture", {0, 0, 0, 2, 0x41, 0x88}, 4, H264Start::Clean},
        StartCase{"an SI slice", {0, 0, 0, 2, 0x41, 0x96}, 4, H264Start::Clean},
        StartCase{"a P picture", {0, 0, 0, 2, 0x41, 0xE0}, 4, H264Start::Gradual},
        StartCase{"an all-P picture", {0, 0, 0, 2, 0x41, 0x9A}, 4, H264Start::Gradual},
        StartCase{"a B picture", {0, 0, 0, 2, 0x01, 0xA0}, 4, H264Start::Gradual},
        // A refresh's first picture: a delimiter, a recovery point, then its P slice.
        StartCase{"a P picture behind a delimiter and an SEI message",
                  {0, 2, 0x09, 0xF0, 0, 4, 0x06, 0x06, 0x01, 0x80, 0, 2, 0x41, 0xE0},
                  2,
                  H264Start::Gradual},
        StartCase{"parameter sets before an IDR picture",
                  {3, 0x67, 0x42, 0x00, 2, 0x68, 0xCE, 2, 0x65, 0x88},
                  1,
                  H264Start::Clean},
        StartCase{"only the first slice counts",
                  {0, 0, 0, 2, 0x41, 0xE0, 0, 0, 0, 2, 0x41, 0xB8},
                  4,
                  H264Start::Gradual},
        // A sample read in part: its slice runs on past the bytes given.
        StartCase{"a slice cut short is read as far as it goes",
                  {0, 0, 0, 9, 0x41, 0xE0, 0x12},
                  4,
                  H264Start::Gradual},
        StartCase{"an SEI message cut short hides the slice",
                  {0, 0, 0, 9, 0x06, 0x05, 0x10},
                  4,
                  H264Start::Unknown},
        StartCase{
            "a length field cut short", {0, 0, 0, 2, 0x09, 0xF0, 0, 0}, 4, H264Start::Unknown},
        StartCase{
            "a slice header cut short before its type", {0, 0, 0, 1, 0x41}, 4, H264Start::Unknown},
        // A first_mb_in_slice of 22 leading zeros puts 00 00 02 and 00 00 03 in the payload,
        // each stored with an emulation prevention byte; the I slice's type follows them.
        StartCase{"escaped zeros are read past",
                  {0, 0, 0, 10, 0x41, 0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03, 0x03, 0x80},
                  4,
                  H264Start::Clean},
        StartCase{"no slice at all", {0, 0, 0, 2, 0x09, 0xF0}, 4, H264Start::Unknown},
        StartCase{"an empty sample", {}, 4, H264Start::Unknown},
        StartCase{"a zero length", {0, 0, 0, 0, 0x41, 0xE0}, 4, H264Start::Unknown},
        StartCase{
            "no length size outside one to four bytes", {0, 2, 0x41, 0xE0}, 0, H264Start::Unknown}),
    NameFromWhat());

} // namespace
