// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The parts of H.264's parameter sets and slice headers that a copy needs to renumber
// pictures: read from a NAL unit's payload (its RBSP, header byte included) and written
// back with the rest of the slice as it was.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace h264 {

enum NalType : uint32_t {
    kNonIdrSlice = 1,
    kIdrSlice = 5,
    kSps = 7,
    kPps = 8,
};

inline uint32_t nalType(uint8_t header) {
    return header & 0x1f;
}
inline uint32_t nalRefIdc(uint8_t header) {
    return (header >> 5) & 3;
}

struct Sps {
    uint32_t id = 0;
    uint32_t chromaArrayType = 1;
    bool separateColourPlane = false;
    uint32_t log2MaxFrameNum = 4;
    uint32_t pocType = 0;
    uint32_t log2MaxPocLsb = 4;
    bool deltaPicOrderAlwaysZero = false;
    uint32_t maxNumRefFrames = 0;
    bool frameMbsOnly = true;
    bool operator==(const Sps&) const = default;
};

struct Pps {
    uint32_t id = 0;
    uint32_t spsId = 0;
    bool cabac = false;
    bool bottomFieldPicOrderInFramePresent = false;
    uint32_t numSliceGroups = 1;
    uint32_t numRefIdxDefault[2] = {1, 1};
    bool weightedPred = false;
    uint32_t weightedBipredIdc = 0;
    bool deblockingFilterControlPresent = false;
    bool redundantPicCntPresent = false;
    bool operator==(const Pps&) const = default;
};

// Both parse from the payload with its header byte; nothing when it is malformed.
std::optional<Sps> parseSps(std::span<const uint8_t> rbsp);
std::optional<Pps> parsePps(std::span<const uint8_t> rbsp);

// The sequence and picture parameter sets seen so far, by id.
class ParameterSets {
public:
    // Takes in an SPS or PPS payload; anything else is ignored.
    void add(std::span<const uint8_t> rbsp);
    const Pps* pps(uint32_t id) const;
    const Sps* spsOf(const Pps& pps) const;

private:
    std::map<uint32_t, Sps> m_sps;
    std::map<uint32_t, Pps> m_pps;
};

// modification_of_pic_nums_idc and its argument: 0 and 1 step the picture number down or
// up by value + 1, 2 names a long-term picture.
struct ListModification {
    uint32_t idc = 0;
    uint32_t value = 0;
    bool operator==(const ListModification&) const = default;
};

// memory_management_control_operation and its arguments: 1 unmarks the short-term
// picture `difference` + 1 below the current one, 2 a long-term picture, 3 makes a
// short-term picture long-term, 4 sets the largest long-term index, 5 unmarks all, 6 makes
// the current picture long-term.
struct MarkingOperation {
    uint32_t op = 0;
    uint32_t difference = 0;               // 1, 3
    uint32_t longTermPicNum = 0;           // 2
    uint32_t longTermFrameIdx = 0;         // 3, 6
    uint32_t maxLongTermFrameIdxPlus1 = 0; // 4
    bool operator==(const MarkingOperation&) const = default;
};

enum SliceType : uint32_t { kP = 0, kB = 1, kI = 2, kSP = 3, kSI = 4 };

struct SliceHeader {
    uint32_t nalRefIdc = 0;
    uint32_t nalType = 0;
    uint32_t sliceType = 0; // 0 to 4
    uint32_t ppsId = 0;
    uint32_t frameNum = 0;
    bool fieldPic = false;
    uint32_t idrPicId = 0;
    uint32_t pocLsb = 0;
    bool modificationPresent[2] = {false, false};
    std::vector<ListModification> modifications[2];
    bool noOutputOfPriorPics = false; // IDR
    bool longTermReference = false;   // IDR
    bool adaptiveMarking = false;
    std::vector<MarkingOperation> marking;

    // Where the fields lie in the payload, in bits from its header byte.
    size_t frameNumAt = 0;
    size_t idrPicIdAt = 0, idrPicIdEnd = 0; // equal when the slice has none
    size_t pocLsbAt = 0, pocLsbEnd = 0;
    size_t modificationAt = 0, modificationEnd = 0;
    size_t markingAt = 0, markingEnd = 0;
    size_t end = 0; // the slice data follows, after CABAC's alignment bits
};

// Nothing when the payload is malformed or names a parameter set not seen.
std::optional<SliceHeader> parseSliceHeader(std::span<const uint8_t> rbsp,
                                            const ParameterSets& sets);

// The slice with these fields of `header` written in place of those of `original` (parsed
// from `rbsp`): NAL type, frame_num, idr_pic_id, pic_order_cnt_lsb, list modifications and
// reference marking. Everything else is copied bit for bit.
std::vector<uint8_t> writeSlice(std::span<const uint8_t> rbsp, const SliceHeader& original,
                                const SliceHeader& header, const Sps& sps, const Pps& pps);
// The same for a slice as stored, given the start of its payload (past its header): most
// of its bytes are copied as they are stored.
std::vector<uint8_t> rewriteStoredSlice(std::span<const uint8_t> stored,
                                        std::span<const uint8_t> rbsp, const SliceHeader& original,
                                        const SliceHeader& header, const Sps& sps, const Pps& pps);

} // namespace h264
