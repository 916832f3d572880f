// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/h264_range_start.h"

#include "h264_test_stream.h"
#include "support/fixtures.h"
#include "support/h264_trace.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace h264_test;
using h264::ListModification;
using h264::MarkingOperation;

// What the copy holds for a kept picture.
struct Expected {
    uint32_t nalType = h264::kNonIdrSlice;
    uint32_t frameNum = 0;
    uint32_t pocLsb = 0;
    // Entries hold differences, not picture numbers, so they change when pictures left out close a
    // gap in the numbering. From source frame 10, {0, 1} names frame 8; from the copy's frame 1
    // the same picture is {0, 0}.
    std::vector<ListModification> modifications = {};
    // Operations on pictures the copy does not hold are missing here, and an unmarking may be
    // added where the source dropped a picture without saying so in this picture's own header.
    std::vector<MarkingOperation> marking = {};
};

// One source picture in decoding order. The steps of a case run through a single H264RangeStart,
// so what one step keeps, skips or unmarks decides the numbers and operations expected of the
// later ones.
struct Step {
    SliceFields picture;
    // When false the picture goes to skipped() instead of kept(), and its expected field is not
    // looked at.
    bool kept = true;
    std::optional<Expected> expected = std::nullopt; // nothing: left as it was
};

SliceFields intra(uint32_t frameNum, uint32_t poc, uint32_t refIdc = 2) {
    return sliceOf(h264::kNonIdrSlice, refIdc, h264::kI, 0, frameNum, poc);
}
// H.264 requires frame number 0 and a nonzero reference idc of an IDR picture, so only the order
// count is left to choose.
SliceFields idr(uint32_t poc = 0) {
    return sliceOf(h264::kIdrSlice, 3, h264::kI, 0, 0, poc);
}
// A marking of nullopt leaves the adaptive flag clear, so the decoder's sliding window drops the
// oldest picture. A vector, even an empty one, sets the flag and turns that window off for this
// picture.
SliceFields predicted(uint32_t frameNum, uint32_t poc,
                      std::vector<ListModification> modifications = {},
                      std::optional<std::vector<MarkingOperation>> marking = std::nullopt) {
    SliceFields slice = sliceOf(h264::kNonIdrSlice, 2, h264::kP, 0, frameNum, poc);
    slice.modifications = std::move(modifications);
    slice.adaptive = marking.has_value();
    slice.marking = marking.value_or(std::vector<MarkingOperation>{});
    return slice;
}
// Marking operations need reference set to true, because a slice with reference idc 0 has no
// marking syntax to carry them.
SliceFields bidirectional(uint32_t frameNum, uint32_t poc, bool reference = false,
                          std::vector<MarkingOperation> marking = {}) {
    SliceFields slice =
        sliceOf(h264::kNonIdrSlice, reference ? 2u : 0u, h264::kB, 0, frameNum, poc);
    // Unlike in predicted(), an empty list here means the sliding window, not an adaptive marking
    // without operations.
    slice.adaptive = !marking.empty();
    slice.marking = std::move(marking);
    return slice;
}
// Order count 0 makes the IDR picture the origin from which the order counts of the later pictures
// are measured.
Expected idrExpected() {
    return {h264::kIdrSlice, 0, 0};
}
// Sets just the fields that the given operation codes in the stream and leaves the others at their
// defaults, so the result compares equal to a parsed operation. The argument means something
// different for each op, and index matters for op 3, which carries both a picture difference and a
// long-term index.
MarkingOperation operation(uint32_t op, uint32_t argument, uint32_t index = 0) {
    MarkingOperation result;
    result.op = op;
    // The difference is coded minus one: from frame 11, operation(1, 2) names frame 11 - (2 + 1) =
    // 8.
    if (op == 1 || op == 3)
        result.difference = argument;
    if (op == 2)
        result.longTermPicNum = argument;
    if (op == 4)
        result.maxLongTermFrameIdxPlus1 = argument;
    // Op 6 gives the current picture a long-term index and has no other operand, so its argument
    // lands here. For op 3 the index parameter does, as in operation(3, 1, 1), which gives the
    // picture two frames back the index 1.
    result.longTermFrameIdx = op == 6 ? argument : index;
    return result;
}

// Splits an access unit of NAL units with 4-byte big-endian lengths and removes the escape bytes,
// so that the results can be parsed and compared as raw payloads. The lengths must fit the unit:
// subspan() does not check them, so this is for units made by the tests or returned by kept().
std::vector<std::vector<uint8_t>> payloads(std::span<const uint8_t> unit) {
    std::vector<std::vector<uint8_t>> found;
    // Adding on the left avoids the unsigned wrap that unit.size() - 4 would give for a unit
    // shorter than four bytes.
    for (size_t at = 0; at + 4 <= unit.size();) {
        const size_t length = (size_t{unit[at]} << 24) | (size_t{unit[at + 1]} << 16) |
                              (size_t{unit[at + 2]} << 8) | unit[at + 3];
        found.push_back(unescapeRbsp(unit.subspan(at + 4, length)));
        // A length of 5 at offset 0 takes bytes 4 to 8 and puts the next length at offset 9.
        at += 4 + length;
    }
    return found;
}

// A source sequence with the copy expected from it. It is run for CAVLC and CABAC and for one and
// three slices per picture, so the expected values must not depend on either.
struct Case {
    const char* what;
    std::vector<Step> steps;
    // The size of the source's sliding window. With 2, source pictures 8 and 9 are held when P
    // picture 10 arrives, which pushes out 8. The copy never held 9 and so has room left, which is
    // why its picture 1 must unmark picture 0 explicitly with operation(1, 0).
    uint32_t maxNumRefFrames = 4;
};

const std::vector<Case>& cases() {
    // In the wrapping case order count 2 after 60 becomes 2 - 60 + 64 = 6, and frame 0 unmarks 0 -
    // 2, which is 14 modulo 16. In the long-term case operation(4, 4) has to come first: an IDR
    // picture not kept as long-term leaves no long-term index allowed, and this permits 0 to 3
    // before operation(6, 0) uses one. New cases belong at the end, since the test of damaged
    // units picks its steps by position.
    static const std::vector<Case> all = {
        {"the P picture after the I picture unmarks the pictures before the cut",
         {
             {intra(8, 26), true, idrExpected()},
             {bidirectional(9, 24), false},
             {predicted(9, 30, {{0, 0}}, {{operation(1, 4), operation(1, 2), operation(1, 1)}}),
              true, Expected{h264::kNonIdrSlice, 1, 4, {{0, 0}}, {}}},
             {bidirectional(10, 28), true, Expected{h264::kNonIdrSlice, 2, 2}},
             {predicted(10, 38), true, Expected{h264::kNonIdrSlice, 2, 12}},
             {bidirectional(11, 34, true, {operation(1, 2)}), true,
              Expected{h264::kNonIdrSlice, 3, 8, {}, {operation(1, 2)}}},
         }},
        {"a reference picture among the leading pictures left out",
         {
             {intra(8, 28), true, idrExpected()},
             {bidirectional(9, 24, true, {operation(1, 4), operation(1, 1)}), false},
             {bidirectional(10, 26), false},
             {predicted(10, 30, {{0, 1}}, {{operation(1, 3), operation(1, 0)}}), true,
              Expected{h264::kNonIdrSlice, 1, 2, {{0, 0}}, {}}},
             // The second entry names the same picture again, a whole wrap further; the
             // last names the I picture, which the picture's own marking then unmarks.
             {predicted(11, 38, {{0, 0}, {0, 15}, {0, 1}}, {{operation(1, 2)}}), true,
              Expected{h264::kNonIdrSlice, 2, 10, {{0, 0}, {0, 15}, {0, 0}}, {operation(1, 1)}}},
             {bidirectional(12, 34, true, {operation(1, 1), operation(1, 3)}), true,
              Expected{h264::kNonIdrSlice, 3, 6, {}, {operation(1, 1)}}},
         }},
        {"frame numbers and picture order counts that wrap",
         {
             {intra(14, 60), true, idrExpected()},
             {predicted(15, 2), true, Expected{h264::kNonIdrSlice, 1, 6}},
             {predicted(0, 8, {}, {{operation(1, 1)}}), true,
              Expected{h264::kNonIdrSlice, 2, 12, {}, {operation(1, 1)}}},
         }},
        {"long-term pictures: none from before the cut, and a largest index to use",
         {
             {intra(8, 26), true, idrExpected()},
             {predicted(9, 30, {}, {{operation(2, 3), operation(6, 0)}}), true,
              Expected{h264::kNonIdrSlice, 1, 4, {}, {operation(4, 4), operation(6, 0)}}},
             {predicted(10, 34, {}, {{operation(3, 1, 1)}}), true,
              Expected{h264::kNonIdrSlice, 2, 8, {}, {operation(3, 1, 1)}}},
             {predicted(11, 38, {}, {{operation(2, 0), operation(2, 2)}}), true,
              Expected{h264::kNonIdrSlice, 3, 12, {}, {operation(2, 0)}}},
         }},
        {"an IDR picture in the range numbers what follows itself",
         {
             {intra(8, 26), true, idrExpected()},
             {predicted(9, 30), true, Expected{h264::kNonIdrSlice, 1, 4}},
             {idr(), true},
             {predicted(1, 4), true},
         }},
        {"so does a picture that unmarks all",
         {
             {intra(8, 26), true, idrExpected()},
             {predicted(9, 30, {}, {{operation(5, 0)}}), true,
              Expected{h264::kNonIdrSlice, 1, 4, {}, {operation(5, 0)}}},
             {predicted(1, 4), true},
         }},
        {"the source's full buffer lets go of a picture the copy holds, or of one left out",
         {
             {intra(8, 26), true, idrExpected()},
             {bidirectional(9, 22, true), false},
             {predicted(10, 30), true, Expected{h264::kNonIdrSlice, 1, 4, {}, {operation(1, 0)}}},
             {predicted(11, 34), true, Expected{h264::kNonIdrSlice, 2, 8}},
             {predicted(12, 38), true, Expected{h264::kNonIdrSlice, 3, 12}},
         },
         2},
        {"pictures left out let go of pictures the copy holds: its next reference picture does",
         {
             {intra(8, 26), true, idrExpected()},
             {bidirectional(9, 22, true), false},
             {bidirectional(10, 24, true), false},
             {bidirectional(11, 27), true, Expected{h264::kNonIdrSlice, 1, 1}},
             {predicted(11, 30), true, Expected{h264::kNonIdrSlice, 1, 4, {}, {operation(1, 0)}}},
             {bidirectional(12, 28, true, {operation(1, 0)}), false},
             {predicted(13, 34, {}, {{operation(1, 2)}}), true,
              Expected{h264::kNonIdrSlice, 2, 8, {}, {operation(1, 0)}}},
         },
         2},
        {"a range that starts at an IDR picture", {{idr(), true}, {predicted(1, 4), true}}},
        {"a range that starts at a P picture",
         {{predicted(8, 26), true}, {predicted(9, 30), true}}},
        {"a range that starts at an I picture that is no reference",
         {{intra(8, 26, 0), true}, {predicted(8, 30), true}}},
    };
    return all;
}

// Feeds each case through one H264RangeStart, then parses every rewritten slice next to its
// original. Header fields are compared with the case's expectation and the slice data with the
// source, since only the header may differ.
TEST(H264RangeStart, StartsTheRangeWithAnIdrPictureAndRenumbersWhatFollows) {
    for (const bool cabac : {false, true})
        for (const uint32_t slices : {1u, 3u})
            for (const Case& each : cases()) {
                SCOPED_TRACE(std::string(each.what) + (cabac ? ", CABAC, " : ", CAVLC, ") +
                             std::to_string(slices) + " slices");
                // The third and fourth values are the bit widths of the frame number and the order
                // count, which the wraps in the cases rely on.
                const StreamFields stream{cabac, false, 4, 6, each.maxNumRefFrames};
                const std::vector<uint8_t> extradata = avcC(stream);
                // The second argument is the idr_pic_id the new IDR picture gets; the check for 1
                // below depends on it.
                H264RangeStart range(extradata, 1);
                // A single group of sets parses both source and copy, as the rewriting leaves the
                // parameter sets alone.
                h264::ParameterSets sets;
                sets.add(spsRbsp(stream));
                sets.add(ppsRbsp(stream));
                for (size_t n = 0; n < each.steps.size(); ++n) {
                    SCOPED_TRACE("picture " + std::to_string(n));
                    const Step& step = each.steps[n];
                    std::vector<std::vector<uint8_t>> originals;
                    for (uint32_t slice = 0; slice < slices; ++slice) {
                        SliceFields fields = step.picture;
                        // Slices start at macroblocks 0, 100 and 200, so they read as parts of one
                        // picture and not as three new ones.
                        fields.firstMb = slice * 100;
                        // A last byte that differs per slice makes the data comparison fail if
                        // slices are swapped or one is written twice.
                        fields.data.push_back(static_cast<uint8_t>(slice));
                        originals.push_back(sliceRbsp(stream, fields));
                    }
                    const std::vector<uint8_t> unit = accessUnit(originals);
                    if (!step.kept) {
                        // Pictures left out must still be reported, in order, because they move
                        // the source's numbering and marking. In the case where pictures left out
                        // let go of pictures held, skipped picture 12 unmarks picture 11, and the
                        // copy can only do so at its next reference picture.
                        range.skipped(unit);
                        continue;
                    }
                    const std::optional<std::vector<uint8_t>> out = range.kept(unit);
                    // An empty result means that the caller keeps the stored bytes, which is a
                    // correct answer and not an error for pictures after a second IDR picture or
                    // after an operation 5.
                    ASSERT_EQ(out.has_value(), step.expected.has_value());
                    if (!out)
                        continue;
                    const std::vector<std::vector<uint8_t>> written = payloads(*out);
                    ASSERT_EQ(written.size(), originals.size());
                    for (size_t slice = 0; slice < written.size(); ++slice) {
                        const auto header = h264::parseSliceHeader(written[slice], sets);
                        const auto original = h264::parseSliceHeader(originals[slice], sets);
                        ASSERT_TRUE(header && original);
                        const Expected& expected = *step.expected;
                        EXPECT_EQ(header->nalType, expected.nalType);
                        EXPECT_EQ(header->frameNum, expected.frameNum);
                        EXPECT_EQ(header->pocLsb, expected.pocLsb);
                        EXPECT_EQ(header->modifications[0], expected.modifications);
                        EXPECT_EQ(header->marking, expected.marking);
                        // The flag stays set when every operation was dropped, because clearing it
                        // would start the sliding window and could unmark a picture that the
                        // source still holds. It is newly set when an unmarking had to be added.
                        // An IDR slice has no such flag in its syntax.
                        EXPECT_EQ(header->adaptiveMarking,
                                  (original->adaptiveMarking || !expected.marking.empty()) &&
                                      expected.nalType != h264::kIdrSlice);
                        if (expected.nalType == h264::kIdrSlice) {
                            EXPECT_EQ(header->idrPicId, 1u);
                            EXPECT_FALSE(header->noOutputOfPriorPics);
                            // A long-term IDR picture could not be reached by the picture number
                            // differences that later headers use.
                            EXPECT_FALSE(header->longTermReference);
                        }
                        // The header is passed along because its end, which moves as fields change
                        // length, tells where the data begins.
                        EXPECT_EQ(sliceData(written[slice], *header, cabac),
                                  sliceData(originals[slice], *original, cabac));
                    }
                }
            }
}

// The same rewrites read by FFmpeg's own H.264 reader instead of ours: the numbers and the
// marking it finds must be those expected, so a misreading shared by our writer and our
// parser cannot pass.
TEST(H264RangeStart, FFmpegReadsTheRewrittenHeadersAsExpected) {
    for (const bool cabac : {false, true})
        for (const uint32_t slices : {1u, 3u})
            for (const Case& each : cases()) {
                SCOPED_TRACE(std::string(each.what) + (cabac ? ", CABAC, " : ", CAVLC, ") +
                             std::to_string(slices) + " slices");
                const StreamFields stream{cabac, false, 4, 6, each.maxNumRefFrames};
                const std::vector<uint8_t> extradata = avcC(stream);
                H264RangeStart range(extradata, 1);
                // Gathers only the rewritten pictures, in step with the expected list, so that an
                // access unit index from the trace also indexes the expectations. Pictures left as
                // stored are not traced.
                std::vector<std::vector<uint8_t>> written;
                std::vector<Expected> expected;
                for (const Step& step : each.steps) {
                    std::vector<std::vector<uint8_t>> originals;
                    for (uint32_t slice = 0; slice < slices; ++slice) {
                        SliceFields fields = step.picture;
                        fields.firstMb = slice * 100;
                        fields.data.push_back(static_cast<uint8_t>(slice));
                        originals.push_back(sliceRbsp(stream, fields));
                    }
                    const std::vector<uint8_t> unit = accessUnit(originals);
                    if (!step.kept) {
                        range.skipped(unit);
                        continue;
                    }
                    // Whether a result is present at the right steps is checked by the previous
                    // test; here a step without both parts is passed over.
                    if (std::optional<std::vector<uint8_t>> out = range.kept(unit);
                        out && step.expected) {
                        written.push_back(std::move(*out));
                        expected.push_back(*step.expected);
                    }
                }
                // The rewritten units are read as one stream, with the source's own avcC record. A
                // case in which nothing is rewritten passes an empty list and must give no slices.
                const std::vector<h264_trace::Slice> traced =
                    h264_trace::traceSlices(extradata, written);
                ASSERT_EQ(traced.size(), written.size() * slices);
                for (const h264_trace::Slice& slice : traced) {
                    SCOPED_TRACE("rewritten picture " + std::to_string(slice.accessUnit));
                    // at() throws if the trace reports a picture beyond the expected ones, where
                    // plain indexing would read past the end.
                    const Expected& want = expected.at(slice.accessUnit);
                    EXPECT_EQ(slice.nalType, want.nalType);
                    EXPECT_EQ(slice.frameNum, want.frameNum);
                    EXPECT_EQ(slice.pocLsb, want.pocLsb);
                    EXPECT_EQ(slice.modifications, want.modifications);
                    EXPECT_EQ(slice.marking, want.marking);
                    // idr_pic_id is coded in IDR slices alone, so for the others the trace must
                    // not have seen one at all.
                    if (want.nalType == h264::kIdrSlice)
                        EXPECT_EQ(slice.idrPicId, std::optional<uint32_t>(1));
                    else
                        EXPECT_EQ(slice.idrPicId, std::nullopt);
                }
            }
}

// The pictures a slice's list-0 modifications name, by picture number, in order.
std::vector<int64_t> modifiedPictures(const h264_trace::Slice& slice) {
    const int64_t maxFrameNum = int64_t{1} << slice.log2MaxFrameNum;
    // Each entry counts from the picture named by the one before it, and the first from the
    // slice's own frame number.
    int64_t predicted = slice.frameNum;
    std::vector<int64_t> named;
    for (const ListModification& modification : slice.modifications) {
        // Skipping leaves predicted as it was, so the next short-term entry continues from the
        // last short-term picture.
        if (modification.idc > 1)
            continue; // long-term pictures are not numbered this way
        // The value is coded minus one. With 4-bit numbers and frame 11, the entries {0, 0}, {0,
        // 15}, {0, 1} step by 1, 16 and 2 and name 10, then 10 again after a whole wrap, then 8.
        const int64_t step = int64_t{modification.value} + 1;
        int64_t noWrap = modification.idc == 0 ? predicted - step : predicted + step;
        if (noWrap < 0)
            noWrap += maxFrameNum;
        else if (noWrap >= maxFrameNum)
            noWrap -= maxFrameNum;
        // The next entry starts from the value before the sign adjustment below, which must stay
        // within 0 and maxFrameNum - 1 for the single wrap above to be enough.
        predicted = noWrap;
        // A number above the current one belongs to the previous cycle and becomes negative: frame
        // 0 stepping back by 1 gives 15, reported as -1. This matches the plain subtraction used
        // for unmarked pictures in the fixture test.
        named.push_back(noWrap > slice.frameNum ? noWrap - maxFrameNum : noWrap);
    }
    return named;
}

bool isIntra(const h264_trace::Slice& slice) {
    // Slice types 5 to 9 mean the same as 0 to 4, with the added promise that the whole picture
    // has that type, so the remainder covers both forms.
    return slice.sliceType % 5 == 2;
}
bool isBidirectional(const h264_trace::Slice& slice) {
    return slice.sliceType % 5 == 1;
}
bool isPredicted(const h264_trace::Slice& slice) {
    return slice.sliceType % 5 == 0;
}

// What the CAVLC fixture's recipe says of it, as FFmpeg reads it: a leading picture that
// is a reference (a B picture stored after a non-IDR I picture and before the next P), a
// list modification that names one picture twice, and a picture whose marking unmarks a
// picture its own list modification names.
TEST(H264RangeStart, TheCavlcFixtureHasTheShapesItIsMadeFor) {
    const std::vector<h264_trace::Slice> slices =
        h264_trace::traceFileSlices(fixture("h264_open_gop_cavlc.mp4"));
    ASSERT_FALSE(slices.empty());
    bool referenceLeading = false;
    bool repeatedReference = false;
    bool unmarksItsOwnReference = false;
    bool afterOpenIntra = false;
    for (const h264_trace::Slice& slice : slices) {
        if (isIntra(slice))
            afterOpenIntra = slice.nalType == h264::kNonIdrSlice;
        else if (isPredicted(slice))
            afterOpenIntra = false;
        else if (isBidirectional(slice) && afterOpenIntra && slice.refIdc != 0)
            referenceLeading = true;
        const std::vector<int64_t> named = modifiedPictures(slice);
        // Looks only behind entry i, so an entry is not matched with itself.
        for (size_t i = 0; i < named.size(); ++i)
            if (std::find(named.begin() + static_cast<long>(i) + 1, named.end(), named[i]) !=
                named.end())
                repeatedReference = true;
        for (const MarkingOperation& operation : slice.marking) {
            // Meaningful for op 1 only, which the next line tests. It may be negative after a
            // wrap, just like the numbers from modifiedPictures().
            const int64_t unmarked = int64_t{slice.frameNum} - (int64_t{operation.difference} + 1);
            if (operation.op == 1 && std::find(named.begin(), named.end(), unmarked) != named.end())
                unmarksItsOwnReference = true;
        }
    }
    EXPECT_TRUE(referenceLeading);
    EXPECT_TRUE(repeatedReference);
    EXPECT_TRUE(unmarksItsOwnReference);
}

// A start that cannot be read gives no result, and neither does the picture after it: once the IDR
// picture is missing, renumbering the rest would break its references.
TEST(H264RangeStart, LeavesStreamsItCannotReadAsTheyAre) {
    const StreamFields stream;
    const std::vector<uint8_t> start = accessUnit({sliceRbsp(stream, intra(8, 26))});
    // No avcC record (an Annex B stream), or one without the parameter sets.
    H264RangeStart annexB({}, 0);
    EXPECT_FALSE(annexB.kept(start));
    H264RangeStart bare(std::vector<uint8_t>{1, 77, 0, 30, 0xff, 0xe0, 0}, 0);
    EXPECT_FALSE(bare.kept(start));
    // A length that runs past the end of the unit.
    H264RangeStart range(avcC(stream), 0);
    std::vector<uint8_t> cut = start;
    // Byte 3 is the low byte of the length, which now claims one byte more than the unit has.
    cut[3] = static_cast<uint8_t>(cut[3] + 1);
    EXPECT_FALSE(range.kept(cut));
    EXPECT_FALSE(range.kept(accessUnit({sliceRbsp(stream, predicted(9, 30))})));
    // An interlaced stream, whose later pictures may come as field pairs.
    StreamFields interlaced;
    interlaced.interlaced = true;
    H264RangeStart fields(avcC(interlaced), 0);
    EXPECT_FALSE(fields.kept(accessUnit({sliceRbsp(interlaced, intra(8, 26))})));
    EXPECT_FALSE(fields.kept(accessUnit({sliceRbsp(interlaced, predicted(9, 30))})));
}

// Damaged units (a byte changed, or the unit cut short with its length mended) are read
// as far as they go and never past their end: what comes out is either the unit as it was
// or whole NAL units.
TEST(H264RangeStart, ReadsDamagedUnitsWithinTheirBounds) {
    for (const bool cabac : {false, true}) {
        const StreamFields stream{cabac, true, 4, 6, 4, true};
        const std::vector<uint8_t> extradata = avcC(stream);
        // This case has skipped references, list modifications and markings, so the damage reaches
        // each of these parts of a header.
        const std::vector<Step>& steps = cases()[1].steps;
        std::vector<std::vector<uint8_t>> units;
        for (const Step& step : steps)
            units.push_back(accessUnit({sliceRbsp(stream, step.picture)}));
        for (size_t damaged = 0; damaged < units.size(); ++damaged)
            for (size_t at = 0; at < units[damaged].size(); ++at)
                for (const int change : {0x00, 0xff, 0x5a, -1}) {
                    // A fresh copy each time keeps the damage to one place. A change of -1 stands
                    // for cutting the unit after byte at.
                    std::vector<uint8_t> unit = units[damaged];
                    if (change < 0) {
                        unit.resize(at + 1);
                        // The length covers what follows its own four bytes: cutting after byte 9
                        // leaves 10 bytes and a length of 6. Below byte 4 nothing but part of the
                        // length field is left, and the loop writes no further than that.
                        const size_t length = at >= 4 ? at - 3 : 0;
                        for (int i = 0; i < 4 && i <= static_cast<int>(at); ++i)
                            unit[static_cast<size_t>(i)] =
                                static_cast<uint8_t>(length >> (24 - 8 * i));
                    } else {
                        unit[at] = static_cast<uint8_t>(change);
                    }
                    H264RangeStart range(extradata, 0);
                    for (size_t n = 0; n < units.size(); ++n) {
                        // The damaged unit may be one that is skipped, since those are parsed as
                        // well.
                        const std::vector<uint8_t>& given = n == damaged ? unit : units[n];
                        if (!steps[n].kept) {
                            range.skipped(given);
                            continue;
                        }
                        if (std::optional<std::vector<uint8_t>> out = range.kept(given)) {
                            for (const std::vector<uint8_t>& payload : payloads(*out))
                                EXPECT_FALSE(payload.empty());
                        }
                    }
                }
    }
}

// A picture is renumbered only when every one of its slices reads with the sets it had
// when the picture began: a set sent again between its slices leaves the range as it was
// stored, and so does a set that names one never sent, once a slice would need it.
TEST(H264RangeStart, ParameterSetsChangedInsideAPictureLeaveTheRangeAsStored) {
    // The first picture's slices are coded with the sets from this stream, which are also those in
    // the avcC record; the other streams supply the sets that arrive in between.
    const StreamFields cavlc;
    StreamFields cabac;
    cabac.cabac = true;
    const std::vector<uint8_t> top = sliceRbsp(cavlc, intra(8, 26));
    SliceFields lower = intra(8, 26);
    // A later first macroblock makes this the second slice of the same picture.
    lower.firstMb = 150;
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> payloads;
        bool rewritten; // the range's first picture
    };
    // In the first case the picture is already complete when the unusable PPS arrives, so it is
    // still rewritten. In the SPS case frame numbers grow to 6 bits, and a slice coded with 4
    // would be read from the wrong bits.
    const Case cases[] = {
        {"a PPS after the only slice that names no SPS sent", {top, ppsRbsp(cavlc, 5)}, true},
        {"a PPS between the slices that names no SPS sent",
         {top, ppsRbsp(cavlc, 5), sliceRbsp(cavlc, lower)},
         false},
        {"a PPS between the slices that turns CABAC on",
         {top, ppsRbsp(cabac), sliceRbsp(cabac, lower)},
         false},
        {"an SPS between the slices with longer frame numbers",
         {top, spsRbsp(StreamFields{false, false, 6}), sliceRbsp(cavlc, lower)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        H264RangeStart range(avcC(cavlc), 0);
        const std::optional<std::vector<uint8_t>> first = range.kept(accessUnit(c.payloads));
        EXPECT_EQ(first.has_value(), c.rewritten);
        if (first) {
            const std::vector<std::vector<uint8_t>> written = payloads(*first);
            ASSERT_EQ(written.size(), 2u);
            EXPECT_EQ(h264::nalType(written[0][0]), h264::kIdrSlice);
            // The PPS passes through unchanged in its place after the slice.
            EXPECT_EQ(written[1], c.payloads[1]);
        }
        // Either way nothing later is rewritten: its sets are gone or the range is as stored.
        EXPECT_FALSE(range.kept(accessUnit({sliceRbsp(cavlc, predicted(9, 30))})));
    }
}

// A later picture's PPS may change under the same id; its slices are rewritten with the
// set they were read with, and the data after their headers stays as it was.
TEST(H264RangeStart, APpsSentAgainRewritesTheLaterSlicesWithIt) {
    const StreamFields cavlc;
    StreamFields cabac;
    cabac.cabac = true;
    H264RangeStart range(avcC(cavlc), 0);
    // The start is read with the CAVLC set from the record, so the PPS in the next unit really is
    // a change in mid-range.
    ASSERT_TRUE(range.kept(accessUnit({sliceRbsp(cavlc, intra(8, 26))})));
    const std::vector<uint8_t> later = sliceRbsp(cabac, predicted(9, 30));
    const std::optional<std::vector<uint8_t>> out = range.kept(accessUnit({ppsRbsp(cabac), later}));
    ASSERT_TRUE(out);
    const std::vector<std::vector<uint8_t>> written = payloads(*out);
    ASSERT_EQ(written.size(), 2u);
    // Both versions are parsed with the new sets. The old PPS would place the start of the data
    // wrongly, as CABAC data is byte-aligned and CAVLC data is not.
    h264::ParameterSets sets;
    sets.add(spsRbsp(cabac));
    sets.add(ppsRbsp(cabac));
    const std::optional<h264::SliceHeader> before = h264::parseSliceHeader(later, sets);
    const std::optional<h264::SliceHeader> after = h264::parseSliceHeader(written[1], sets);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->frameNum, 1u);
    EXPECT_EQ(sliceData(written[1], *after, true), sliceData(later, *before, true));
}

TEST(H264RangeStart, ParameterSetsCarriedInTheStreamCount) {
    // The avcC record holds no PPS: the one in the access unit is used.
    const StreamFields stream;
    std::vector<uint8_t> record = {1, 77, 0, 30, 0xff, 0xe0, 0};
    H264RangeStart range(record, 0);
    // The sets come before the slice in the unit and have to be taken in that order for the slice
    // to be readable.
    const std::optional<std::vector<uint8_t>> out =
        range.kept(accessUnit({spsRbsp(stream), ppsRbsp(stream), sliceRbsp(stream, intra(8, 26))}));
    ASSERT_TRUE(out);
    const std::vector<std::vector<uint8_t>> written = payloads(*out);
    // The sets stay in the output, and only the slice becomes another NAL unit type.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], spsRbsp(stream));
    EXPECT_EQ(h264::nalType(written[2][0]), h264::kIdrSlice);
}

} // namespace
