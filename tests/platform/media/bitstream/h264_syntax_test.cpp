// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/h264_syntax.h"

#include "h264_test_stream.h"

#include <gtest/gtest.h>

namespace {

using namespace h264_test;
using h264::ListModification;
using h264::MarkingOperation;

// The sets a slice header needs to be parsed: the slice names its PPS, and the PPS names the SPS
// that gives the field widths.
h264::ParameterSets setsOf(const StreamFields& stream) {
    h264::ParameterSets sets;
    sets.add(spsRbsp(stream));
    sets.add(ppsRbsp(stream));
    return sets;
}

TEST(H264Syntax, ReadsTheParameterSetFieldsThatSlicesDependOn) {
    // The streams go up to 16 bits for both the frame number and the order count, the widest that
    // H.264 allows.
    for (const StreamFields& stream : {StreamFields{}, StreamFields{true, true, 8, 10, 16, true},
                                       StreamFields{false, true, 16, 16, 1}}) {
        const std::optional<h264::Sps> sps = h264::parseSps(spsRbsp(stream));
        ASSERT_TRUE(sps);
        EXPECT_EQ(sps->log2MaxFrameNum, stream.log2MaxFrameNum);
        // With type 0 each slice header carries the order count bits that the other tests read and
        // rewrite.
        EXPECT_EQ(sps->pocType, 0u);
        EXPECT_EQ(sps->log2MaxPocLsb, stream.log2MaxPocLsb);
        EXPECT_EQ(sps->maxNumRefFrames, stream.maxNumRefFrames);
        EXPECT_EQ(sps->chromaArrayType, 1u);
        EXPECT_TRUE(sps->frameMbsOnly);
        const std::optional<h264::Pps> pps = h264::parsePps(ppsRbsp(stream));
        ASSERT_TRUE(pps);
        EXPECT_EQ(pps->cabac, stream.cabac);
        EXPECT_EQ(pps->weightedPred, stream.weightedPred);
        EXPECT_TRUE(pps->deblockingFilterControlPresent);
        EXPECT_EQ(pps->numRefIdxDefault[0], 1u);
    }
    // Cut short anywhere, a parameter set is refused rather than half read.
    const std::vector<uint8_t> sps = spsRbsp({});
    // Six bytes end inside the SPS, and the single PPS byte is a NAL header with nothing behind
    // it.
    EXPECT_FALSE(h264::parseSps(std::vector<uint8_t>(sps.begin(), sps.begin() + 6)));
    EXPECT_FALSE(h264::parsePps(std::vector<uint8_t>{0x68}));
}

TEST(H264Syntax, ReadsSliceHeadersOfEveryKind) {
    // With 5 and 7 bits the B slice's frame number 31 and order count 127 are the largest that
    // fit, so a width read one bit short would show.
    const StreamFields stream{true, false, 5, 7, 4, true};
    const h264::ParameterSets sets = setsOf(stream);
    SliceFields idr = sliceOf(h264::kIdrSlice, 3, h264::kI, 0, 0, 0, 1);
    SliceFields p = sliceOf(h264::kNonIdrSlice, 2, h264::kP, 99, 17, 66);
    // One entry of each kind: backwards, forwards, and a long-term picture.
    p.modifications = {{0, 2}, {1, 0}, {2, 5}};
    p.adaptive = true;
    // Mixes operations with different operands, op 3 having two, so a wrong operand count would
    // shift everything read after it.
    p.marking = {unmark(4), MarkingOperation{3, 1, 0, 2, 0}, MarkingOperation{4, 0, 0, 0, 3},
                 MarkingOperation{2, 0, 7, 0, 0}, MarkingOperation{6, 0, 0, 1, 0}};
    SliceFields b = sliceOf(h264::kNonIdrSlice, 0, h264::kB, 0, 31, 127);
    for (const SliceFields& slice : {idr, p, b}) {
        SCOPED_TRACE(slice.sliceType);
        const std::vector<uint8_t> rbsp = sliceRbsp(stream, slice);
        const std::optional<h264::SliceHeader> header = h264::parseSliceHeader(rbsp, sets);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->nalType, slice.nalType);
        EXPECT_EQ(header->nalRefIdc, slice.refIdc);
        EXPECT_EQ(header->sliceType, slice.sliceType);
        EXPECT_EQ(header->frameNum, slice.frameNum);
        EXPECT_EQ(header->idrPicId, slice.idrPicId);
        EXPECT_EQ(header->pocLsb, slice.pocLsb);
        EXPECT_EQ(header->modifications[0], slice.modifications);
        EXPECT_EQ(header->adaptiveMarking, slice.adaptive);
        EXPECT_EQ(header->marking, slice.marking);
        // The CABAC data begins on the byte after the header.
        EXPECT_EQ((header->end + 7) / 8 * 8 + 8 * slice.data.size() + 8, rbsp.size() * 8);
    }
    // A slice whose picture parameter set was never seen, or that is cut short.
    h264::ParameterSets none;
    EXPECT_FALSE(h264::parseSliceHeader(sliceRbsp(stream, p), none));
    const std::vector<uint8_t> rbsp = sliceRbsp(stream, p);
    EXPECT_FALSE(
        h264::parseSliceHeader(std::vector<uint8_t>(rbsp.begin(), rbsp.begin() + 5), sets));
}

// Parses a slice, changes its header, writes it back and parses the result. The changes make the
// header shorter or longer, so the data has to move, by a number of bits that need not be whole
// bytes.
TEST(H264Syntax, RewritesHeaderFieldsAndKeepsTheSliceDataBitForBit) {
    SliceFields i = sliceOf(h264::kNonIdrSlice, 2, h264::kI, 0, 9, 26);
    i.adaptive = true;
    // The operations remain in the header when the slice is made an IDR slice, so the writer
    // itself has to leave them out.
    i.marking = {unmark(0), unmark(200)};
    SliceFields p = sliceOf(h264::kNonIdrSlice, 2, h264::kP, 40, 10, 30);
    p.modifications = {{0, 1}, {0, 15}};
    p.adaptive = true;
    p.marking = {unmark(4), unmark(2), unmark(1)};
    struct Case {
        const char* what;
        SliceFields slice;
        void (*change)(h264::SliceHeader&);
        bool unchanged = false;
    };
    // The value 65535 is the largest idr_pic_id and takes 33 bits as an Exp-Golomb code, so even
    // the slice that loses its marking operations gets a clearly different header length.
    const Case cases[] = {
        {"an I picture made an IDR picture", i,
         [](h264::SliceHeader& header) {
             header.nalType = h264::kIdrSlice;
             header.frameNum = 0;
             header.idrPicId = 65535;
             header.pocLsb = 0;
         }},
        {"fewer marking operations, shorter codes", p,
         [](h264::SliceHeader& header) {
             header.frameNum = 1;
             header.pocLsb = 4;
             header.modifications[0] = {{0, 0}, {0, 15}};
             header.marking.clear();
         }},
        {"more marking operations, longer codes", p,
         [](h264::SliceHeader& header) {
             header.frameNum = 15;
             header.modifications[0] = {{1, 300}};
             header.marking = {MarkingOperation{4, 0, 0, 0, 4}, unmark(1000),
                               MarkingOperation{6, 0, 0, 3, 0}};
         }},
        {"nothing changed", p, [](h264::SliceHeader&) {}, true},
    };
    // Data that starts with zeros makes the stored bytes take over later, after escapes.
    const std::vector<std::vector<uint8_t>> data = {
        SliceFields{}.data,
        {0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x01, 0xff, 0x00, 0x00, 0x02}};
    // For weighted P slices a weight table stands between the list modifications and the marking.
    // Both neighbours change here, so the table has to be carried over at a new position.
    for (const bool cabac : {false, true})
        for (const bool weighted : {false, true})
            for (const Case& each : cases)
                for (const std::vector<uint8_t>& bytes : data) {
                    SCOPED_TRACE(std::string(each.what) + (cabac ? ", CABAC" : ", CAVLC") +
                                 (weighted ? ", weighted" : "") + (bytes[0] == 0 ? ", zeros" : ""));
                    const StreamFields stream{cabac, true, 4, 6, 4, weighted};
                    const h264::ParameterSets sets = setsOf(stream);
                    SliceFields slice = each.slice;
                    slice.data = bytes;
                    const std::vector<uint8_t> rbsp = sliceRbsp(stream, slice);
                    const std::optional<h264::SliceHeader> original =
                        h264::parseSliceHeader(rbsp, sets);
                    ASSERT_TRUE(original);
                    // Starting from the parsed header keeps every field that the change does not
                    // mention.
                    h264::SliceHeader wanted = *original;
                    each.change(wanted);
                    const h264::Pps& pps = *sets.pps(0);
                    const std::vector<uint8_t> written =
                        h264::writeSlice(rbsp, *original, wanted, *sets.spsOf(pps), pps);
                    // Without a change the output must be identical to the last bit, including the
                    // alignment and the trailing bits.
                    if (each.unchanged) {
                        EXPECT_EQ(written, rbsp);
                    }
                    const std::optional<h264::SliceHeader> back =
                        h264::parseSliceHeader(written, sets);
                    ASSERT_TRUE(back);
                    EXPECT_EQ(back->nalType, wanted.nalType);
                    EXPECT_EQ(back->nalRefIdc, wanted.nalRefIdc);
                    EXPECT_EQ(back->sliceType, wanted.sliceType);
                    EXPECT_EQ(back->frameNum, wanted.frameNum);
                    // A slice that is not IDR has no idr_pic_id to read, so the parsed field keeps
                    // its default of 0.
                    EXPECT_EQ(back->idrPicId,
                              wanted.nalType == h264::kIdrSlice ? wanted.idrPicId : 0);
                    EXPECT_EQ(back->pocLsb, wanted.pocLsb);
                    EXPECT_EQ(back->modifications[0], wanted.modifications[0]);
                    // IDR slices use two flags in place of the list of operations, so none can
                    // come back even though the wanted header still holds them.
                    EXPECT_EQ(back->marking, wanted.nalType == h264::kIdrSlice
                                                 ? std::vector<MarkingOperation>{}
                                                 : wanted.marking);
                    EXPECT_EQ(sliceData(written, *back, cabac), sliceData(rbsp, *original, cabac));
                    // Keeps the comparison above from passing on two empty results.
                    EXPECT_FALSE(sliceData(rbsp, *original, cabac).empty());

                    // From the stored slice and any start of its payload that holds the header,
                    // the same stored bytes.
                    const std::vector<uint8_t> stored = escapeRbsp(rbsp);
                    // The shortest prefix is the header rounded up to whole bytes, for example 6
                    // bytes for an end at bit 45, and the longest is the whole payload. The result
                    // must not depend on how much was unescaped beforehand.
                    for (size_t prefix = (original->end + 7) / 8; prefix <= rbsp.size(); ++prefix)
                        EXPECT_EQ(h264::rewriteStoredSlice(stored, std::span(rbsp).first(prefix),
                                                           *original, wanted, *sets.spsOf(pps),
                                                           pps),
                                  escapeRbsp(written))
                            << prefix << " bytes";
                }
}

} // namespace
