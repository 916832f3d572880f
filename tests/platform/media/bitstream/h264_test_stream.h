// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Small H.264 streams written field by field, for tests of code that reads and rewrites
// parameter sets and slice headers. The slice data is opaque bytes: nothing decodes it.

#include "platform/media/bitstream/h264_syntax.h"
#include "platform/media/bitstream/rbsp_bits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace h264_test {

struct StreamFields {
    bool cabac = false;
    bool highProfile = false; // with chroma format, bit depths and a scaling list
    uint32_t log2MaxFrameNum = 4;
    uint32_t log2MaxPocLsb = 6;
    uint32_t maxNumRefFrames = 4;
    bool weightedPred = false;
    bool interlaced = false; // frames coded as frames, with adaptive frame/field macroblocks
};

struct SliceFields {
    uint32_t nalType = h264::kNonIdrSlice;
    uint32_t refIdc = 2;
    uint32_t sliceType = h264::kP;
    uint32_t firstMb = 0;
    uint32_t frameNum = 0;
    uint32_t pocLsb = 0;
    uint32_t idrPicId = 0;
    std::vector<h264::ListModification> modifications; // list 0; none when empty
    bool adaptive = false;
    std::vector<h264::MarkingOperation> marking;
    // Zeros that need emulation prevention once stored, and bits that do not end on a byte.
    std::vector<uint8_t> data = {0xb7, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x5d};
};

// A slice with no list modifications and no marking operations.
inline SliceFields sliceOf(uint32_t nalType, uint32_t refIdc, uint32_t sliceType, uint32_t firstMb,
                           uint32_t frameNum, uint32_t pocLsb, uint32_t idrPicId = 0) {
    SliceFields slice;
    slice.nalType = nalType;
    slice.refIdc = refIdc;
    slice.sliceType = sliceType;
    slice.firstMb = firstMb;
    slice.frameNum = frameNum;
    slice.pocLsb = pocLsb;
    slice.idrPicId = idrPicId;
    return slice;
}

inline h264::MarkingOperation unmark(uint32_t difference) {
    h264::MarkingOperation operation;
    operation.op = 1;
    operation.difference = difference;
    return operation;
}

inline std::vector<uint8_t> spsRbsp(const StreamFields& stream) {
    RbspWriter writer;
    writer.bits(0x67, 8);
    writer.bits(stream.highProfile ? 100 : 77, 8);
    writer.bits(0, 8);
    writer.bits(30, 8);
    writer.ue(0); // id
    if (stream.highProfile) {
        writer.ue(1); // 4:2:0
        writer.ue(0);
        writer.ue(0);
        writer.flag(false);
        writer.flag(true); // scaling matrices: only the first list is sent
        writer.flag(true);
        for (int i = 0; i < 16; ++i)
            writer.se(i % 3 - 1);
        for (int i = 1; i < 8; ++i)
            writer.flag(false);
    }
    writer.ue(stream.log2MaxFrameNum - 4);
    writer.ue(0); // picture order type 0
    writer.ue(stream.log2MaxPocLsb - 4);
    writer.ue(stream.maxNumRefFrames);
    writer.flag(false);
    writer.ue(19); // 320x240
    writer.ue(14);
    writer.flag(!stream.interlaced); // frames only
    if (stream.interlaced)
        writer.flag(true); // adaptive frame/field macroblocks
    writer.flag(true);
    writer.flag(false);
    writer.flag(false);
    writer.flag(true); // stop bit
    return writer.take();
}

inline std::vector<uint8_t> ppsRbsp(const StreamFields& stream, uint32_t spsId = 0) {
    RbspWriter writer;
    writer.bits(0x68, 8);
    writer.ue(0);
    writer.ue(spsId);
    writer.flag(stream.cabac);
    writer.flag(false);
    writer.ue(0); // one slice group
    writer.ue(0); // one reference picture in each list by default
    writer.ue(0);
    writer.flag(stream.weightedPred);
    writer.bits(0, 2);
    writer.se(0);
    writer.se(0);
    writer.se(0);
    writer.flag(true); // deblocking filter control
    writer.flag(false);
    writer.flag(false);
    writer.flag(true);
    return writer.take();
}

inline std::vector<uint8_t> sliceRbsp(const StreamFields& stream, const SliceFields& slice) {
    RbspWriter writer;
    writer.bits((slice.refIdc << 5) | slice.nalType, 8);
    writer.ue(slice.firstMb);
    writer.ue(slice.sliceType + 5);
    writer.ue(0);
    writer.bits(slice.frameNum, static_cast<int>(stream.log2MaxFrameNum));
    if (stream.interlaced)
        writer.flag(false); // a frame, not a field
    if (slice.nalType == h264::kIdrSlice)
        writer.ue(slice.idrPicId);
    writer.bits(slice.pocLsb, static_cast<int>(stream.log2MaxPocLsb));
    if (slice.sliceType == h264::kB)
        writer.flag(true);
    if (slice.sliceType != h264::kI) {
        writer.flag(false); // no override of the list sizes
        for (int list = 0; list < (slice.sliceType == h264::kB ? 2 : 1); ++list) {
            const bool present = list == 0 && !slice.modifications.empty();
            writer.flag(present);
            if (!present)
                continue;
            for (const h264::ListModification& modification : slice.modifications) {
                writer.ue(modification.idc);
                writer.ue(modification.value);
            }
            writer.ue(3);
        }
    }
    if (stream.weightedPred && slice.sliceType == h264::kP) {
        writer.ue(5); // denominators, then one entry with luma and chroma weights
        writer.ue(5);
        writer.flag(true);
        writer.se(33);
        writer.se(-2);
        writer.flag(true);
        for (int i = 0; i < 4; ++i)
            writer.se(i - 2);
    }
    if (slice.refIdc != 0) {
        if (slice.nalType == h264::kIdrSlice) {
            writer.flag(false);
            writer.flag(false);
        } else {
            writer.flag(slice.adaptive);
            if (slice.adaptive) {
                for (const h264::MarkingOperation& operation : slice.marking) {
                    writer.ue(operation.op);
                    if (operation.op == 1 || operation.op == 3)
                        writer.ue(operation.difference);
                    if (operation.op == 2)
                        writer.ue(operation.longTermPicNum);
                    if (operation.op == 3 || operation.op == 6)
                        writer.ue(operation.longTermFrameIdx);
                    if (operation.op == 4)
                        writer.ue(operation.maxLongTermFrameIdxPlus1);
                }
                writer.ue(0);
            }
        }
    }
    if (stream.cabac && slice.sliceType != h264::kI)
        writer.ue(1);
    writer.se(-3);
    writer.ue(0); // deblocking on, with offsets
    writer.se(1);
    writer.se(-1);
    if (stream.cabac)
        writer.align(true);
    for (const uint8_t byte : slice.data)
        writer.bits(byte, 8);
    writer.flag(true);
    return writer.take();
}

// NAL units stored with four-byte lengths, as in MP4.
inline std::vector<uint8_t> accessUnit(const std::vector<std::vector<uint8_t>>& payloads) {
    std::vector<uint8_t> unit;
    for (const std::vector<uint8_t>& payload : payloads) {
        const std::vector<uint8_t> stored = escapeRbsp(payload);
        for (int shift = 24; shift >= 0; shift -= 8)
            unit.push_back(static_cast<uint8_t>(stored.size() >> shift));
        unit.insert(unit.end(), stored.begin(), stored.end());
    }
    return unit;
}

// The avcC record of a stream with four-byte lengths.
inline std::vector<uint8_t> avcC(const StreamFields& stream) {
    std::vector<uint8_t> record = {1, 77, 0, 30, 0xff};
    for (const std::vector<uint8_t>& set : {spsRbsp(stream), ppsRbsp(stream)}) {
        const std::vector<uint8_t> stored = escapeRbsp(set);
        record.push_back(record.size() == 5 ? 0xe1 : 1); // one SPS, then one PPS
        record.push_back(static_cast<uint8_t>(stored.size() >> 8));
        record.push_back(static_cast<uint8_t>(stored.size()));
        record.insert(record.end(), stored.begin(), stored.end());
    }
    return record;
}

// The slice data as a string of bits, from where it starts to its stop bit.
inline std::string sliceData(const std::vector<uint8_t>& rbsp, const h264::SliceHeader& header,
                             bool cabac) {
    size_t stop = rbsp.size() * 8;
    while (stop > 0 && ((rbsp[(stop - 1) / 8] >> (7 - (stop - 1) % 8)) & 1) == 0)
        --stop;
    std::string bits;
    for (size_t at = cabac ? (header.end + 7) / 8 * 8 : header.end; at + 1 < stop; ++at)
        bits += ((rbsp[at / 8] >> (7 - at % 8)) & 1) ? '1' : '0';
    return bits;
}

} // namespace h264_test
