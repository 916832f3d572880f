// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/h264_syntax.h"

#include "platform/media/bitstream/rbsp_bits.h"

#include <array>

namespace h264 {

namespace {

// Reads as much of H.264 parameter sets and slice headers as a renumbering needs, and writes
// slices back with changed header fields. ParameterSets::add files parsed sets by id and
// parseSliceHeader looks its sets up there, so sets have to be added before the slices that name
// them. Parsing a slice header also notes the bit positions of its changeable fields, and
// writeHeader then alternates between writing new values and copying the bits between those
// positions. Malformed input raises BitstreamError, which the parse functions turn into nullopt
// and the write functions let through. Payloads start with the NAL header byte and, apart from
// `stored`, are already unescaped.
bool hasChromaFormat(uint32_t profile) {
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
        return true;
    default:
        return false;
    }
}

// The values themselves are dropped, but they have to be tracked, because they decide how many
// steps are coded. Once `next` reaches 0 the rest of the list repeats `last` and takes no more
// bits: a first step of -8 gives (8 - 8 + 256) % 256 = 0, so nothing further is read.
void skipScalingList(RbspReader& reader, int size) {
    int32_t last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            // delta_scale lies in -128..127; a larger one would overflow the sum.
            const int32_t delta = reader.se();
            if (delta < -128 || delta > 127)
                throw BitstreamError("a scaling list step out of range");
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

// Bounds a value before it is used as an id, a bit width or a loop count. The exception ends the
// whole parse, so callers need no error path of their own.
uint32_t checked(uint32_t value, uint32_t limit) {
    if (value > limit)
        throw BitstreamError("a value out of range");
    return value;
}

// SP slices carry the same reference list and weighting syntax as P slices, so those fields are
// decided by this test rather than by kP alone.
bool isP(uint32_t sliceType) {
    return sliceType == kP || sliceType == kSP;
}

void readModifications(RbspReader& reader, SliceHeader& header, int list) {
    header.modificationPresent[list] = reader.flag();
    if (!header.modificationPresent[list])
        return;
    // The closing idc of 3 is consumed but not stored; writeModifications puts it back. The list
    // may therefore be empty although its flag is set. The 34th entry throws, which bounds the
    // loop on damaged data.
    for (;;) {
        ListModification modification;
        modification.idc = checked(reader.ue(), 5);
        if (modification.idc == 3)
            return;
        modification.value = reader.ue();
        header.modifications[list].push_back(modification);
        if (header.modifications[list].size() > 33)
            throw BitstreamError("too many list modifications");
    }
}

void skipWeights(RbspReader& reader, const Sps& sps, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (reader.flag()) {
            reader.se();
            reader.se();
        }
        // Chroma has a weight and an offset for both Cb and Cr, hence four values. With a
        // chromaArrayType of 0 even the flag is absent, and reading it would shift everything
        // after it.
        if (sps.chromaArrayType != 0 && reader.flag())
            for (int j = 0; j < 4; ++j)
                reader.se();
    }
}

void writeModifications(RbspWriter& writer, const SliceHeader& header, int list) {
    writer.flag(header.modificationPresent[list]);
    if (!header.modificationPresent[list])
        return;
    for (const ListModification& modification : header.modifications[list]) {
        writer.ue(modification.idc);
        writer.ue(modification.value);
    }
    writer.ue(3);
}

void writeMarking(RbspWriter& writer, const SliceHeader& header) {
    // The branch follows the type being written, not the one that was read: a slice turned into an
    // IDR slice gets these two flags in place of its old marking operations.
    if (header.nalType == kIdrSlice) {
        writer.flag(header.noOutputOfPriorPics);
        writer.flag(header.longTermReference);
        return;
    }
    writer.flag(header.adaptiveMarking);
    if (!header.adaptiveMarking)
        return;
    // Operands go out in the order readMarkingOperation takes them in. Operation 3 has two, the
    // difference first and then the long-term index; operation 5 has none.
    for (const MarkingOperation& operation : header.marking) {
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

// The position of the payload's stop bit (the last one bit), which the trailing zeros
// follow.
size_t stopBit(std::span<const uint8_t> rbsp) {
    size_t last = rbsp.size();
    while (last > 0 && rbsp[last - 1] == 0)
        --last;
    if (last == 0)
        throw BitstreamError("a payload without its stop bit");
    // This byte is not zero, so the search below ends within it. With three bytes ending in 0x50,
    // `trailing` becomes 4 and the stop bit is at 3 * 8 - 1 - 4 = 19.
    const uint8_t byte = rbsp[last - 1];
    int trailing = 0;
    while (((byte >> trailing) & 1) == 0)
        ++trailing;
    return last * 8 - 1 - static_cast<size_t>(trailing);
}

} // namespace

// Fields have no fixed offsets, so the unneeded ones are still decoded to reach those behind them.
// Reading stops after frame_mbs_only_flag, the last field that slice headers depend on here.
std::optional<Sps> parseSps(std::span<const uint8_t> rbsp) try {
    RbspReader reader(rbsp);
    reader.skip(8);
    const uint32_t profile = reader.bits(8);
    reader.skip(16); // constraint flags and level
    Sps sps;
    sps.id = checked(reader.ue(), 31);
    // Other profiles go straight on to log2_max_frame_num; reading these fields for them would
    // misplace the rest of the set.
    if (hasChromaFormat(profile)) {
        const uint32_t chromaFormat = checked(reader.ue(), 3);
        if (chromaFormat == 3)
            sps.separateColourPlane = reader.flag();
        // Separately coded colour planes are each coded like monochrome, so their slices have no
        // chroma weights even though chromaFormat is 3.
        sps.chromaArrayType = sps.separateColourPlane ? 0 : chromaFormat;
        reader.ue(); // bit depths
        reader.ue();
        reader.skip(1);
        // The first six lists are 4x4 with 16 entries and the others 8x8 with 64. The 4:4:4 format
        // has six of the larger ones instead of two, which makes 12 lists in all.
        if (reader.flag()) // scaling matrices
            for (int i = 0; i < (chromaFormat != 3 ? 8 : 12); ++i)
                if (reader.flag())
                    skipScalingList(reader, i < 6 ? 16 : 64);
    }
    // Coded as the width minus 4, so the result is 4 to 16 bits. It is the exact width of
    // frame_num in the slice headers, both when reading and when writing.
    sps.log2MaxFrameNum = checked(reader.ue(), 12) + 4;
    sps.pocType = checked(reader.ue(), 2);
    if (sps.pocType == 0) {
        sps.log2MaxPocLsb = checked(reader.ue(), 12) + 4;
    } else if (sps.pocType == 1) {
        sps.deltaPicOrderAlwaysZero = reader.flag();
        reader.se();
        reader.se();
        const uint32_t cycle = checked(reader.ue(), 255);
        for (uint32_t i = 0; i < cycle; ++i)
            reader.se();
    }
    sps.maxNumRefFrames = checked(reader.ue(), 16);
    reader.skip(1); // gaps_in_frame_num_value_allowed_flag
    reader.ue();    // size in macroblocks
    reader.ue();
    sps.frameMbsOnly = reader.flag();
    return sps;
} catch (const BitstreamError&) {
    return std::nullopt;
}

std::optional<Pps> parsePps(std::span<const uint8_t> rbsp) try {
    RbspReader reader(rbsp);
    reader.skip(8);
    Pps pps;
    pps.id = checked(reader.ue(), 255);
    pps.spsId = checked(reader.ue(), 31);
    pps.cabac = reader.flag();
    pps.bottomFieldPicOrderInFramePresent = reader.flag();
    pps.numSliceGroups = checked(reader.ue(), 7) + 1;
    if (pps.numSliceGroups > 1)
        return pps; // slice groups end what is read here; slices that use them are refused
    pps.numRefIdxDefault[0] = checked(reader.ue(), 31) + 1;
    pps.numRefIdxDefault[1] = checked(reader.ue(), 31) + 1;
    pps.weightedPred = reader.flag();
    pps.weightedBipredIdc = reader.bits(2);
    reader.se(); // pic_init_qp, pic_init_qs, chroma_qp_index_offset
    reader.se();
    reader.se();
    pps.deblockingFilterControlPresent = reader.flag();
    reader.skip(1); // constrained_intra_pred_flag
    pps.redundantPicCntPresent = reader.flag();
    return pps;
} catch (const BitstreamError&) {
    return std::nullopt;
}

// A set sent again replaces the one with its id, while one that fails to parse leaves the earlier
// entry in place. NAL units of other types are ignored.
void ParameterSets::add(std::span<const uint8_t> rbsp) {
    if (rbsp.empty())
        return;
    if (nalType(rbsp[0]) == kSps) {
        if (std::optional<Sps> sps = parseSps(rbsp))
            m_sps[sps->id] = *sps;
    } else if (nalType(rbsp[0]) == kPps) {
        if (std::optional<Pps> pps = parsePps(rbsp))
            m_pps[pps->id] = *pps;
    }
}

// The pointer refers to the stored entry, which a later add() with the same id overwrites; copy
// the set if it has to outlive that.
const Pps* ParameterSets::pps(uint32_t id) const {
    const auto found = m_pps.find(id);
    return found != m_pps.end() ? &found->second : nullptr;
}

// The link is resolved at lookup, not when the PPS is added, so a PPS may arrive before its SPS.
// Null means that the SPS has not been stored.
const Sps* ParameterSets::spsOf(const Pps& pps) const {
    const auto found = m_sps.find(pps.spsId);
    return found != m_sps.end() ? &found->second : nullptr;
}

namespace {

// frame_num to the picture order count: which picture the slice belongs to, with where
// each field that a renumbering rewrites lies.
void readPictureNumbering(RbspReader& reader, SliceHeader& header, const Sps& sps, const Pps& pps) {
    if (sps.separateColourPlane)
        reader.skip(2); // colour_plane_id
    header.frameNumAt = reader.position();
    header.frameNum = reader.bits(static_cast<int>(sps.log2MaxFrameNum));
    if (!sps.frameMbsOnly) {
        header.fieldPic = reader.flag();
        if (header.fieldPic)
            reader.skip(1); // bottom_field_flag
    }
    // For a slice that is not IDR, the start and end of idr_pic_id stay equal. That empty range
    // marks where writeHeader inserts the field when the slice becomes an IDR one.
    header.idrPicIdAt = reader.position();
    if (header.nalType == kIdrSlice)
        header.idrPicId = reader.ue();
    // All three start out at the same place; pocLsbEnd moves on only for order count type 0. An
    // empty range tells writeHeader that there is no pic_order_cnt_lsb to write.
    header.idrPicIdEnd = header.pocLsbAt = header.pocLsbEnd = reader.position();
    const bool bottomDelta = pps.bottomFieldPicOrderInFramePresent && !header.fieldPic;
    if (sps.pocType == 0) {
        header.pocLsb = reader.bits(static_cast<int>(sps.log2MaxPocLsb));
        header.pocLsbEnd = reader.position();
        if (bottomDelta)
            reader.se(); // delta_pic_order_cnt_bottom
    }
    if (sps.pocType == 1 && !sps.deltaPicOrderAlwaysZero) {
        reader.se(); // delta_pic_order_cnt[0]
        if (bottomDelta)
            reader.se();
    }
}

// How many reference pictures each list holds: the picture parameter set's, unless the
// slice overrides them.
std::array<uint32_t, 2> readActiveReferences(RbspReader& reader, uint32_t sliceType,
                                             const Pps& pps) {
    std::array<uint32_t, 2> active = {pps.numRefIdxDefault[0], pps.numRefIdxDefault[1]};
    if ((isP(sliceType) || sliceType == kB) && reader.flag()) {
        active[0] = checked(reader.ue(), 31) + 1;
        if (sliceType == kB)
            active[1] = checked(reader.ue(), 31) + 1;
    }
    return active;
}

// ref_pic_list_modification: one list for P slices, two for B, none for I.
void readRefPicListModification(RbspReader& reader, SliceHeader& header) {
    header.modificationAt = reader.position();
    if (header.sliceType != kI && header.sliceType != kSI) {
        readModifications(reader, header, 0);
        if (header.sliceType == kB)
            readModifications(reader, header, 1);
    }
    header.modificationEnd = reader.position();
}

// pred_weight_table, which a renumbering copies as it is.
void skipPredWeightTable(RbspReader& reader, uint32_t sliceType, const Sps& sps, const Pps& pps,
                         const std::array<uint32_t, 2>& active) {
    // A weightedBipredIdc of 2 means implicit weights, which the decoder derives itself, so just
    // the value 1 brings a table for B slices.
    const bool weighted =
        (pps.weightedPred && isP(sliceType)) || (pps.weightedBipredIdc == 1 && sliceType == kB);
    if (!weighted)
        return;
    reader.ue(); // luma_log2_weight_denom
    if (sps.chromaArrayType != 0)
        reader.ue(); // chroma_log2_weight_denom
    // The table has one entry per active reference, so a wrong count here would misplace the
    // marking fields and the start of the slice data.
    skipWeights(reader, sps, active[0]);
    if (sliceType == kB)
        skipWeights(reader, sps, active[1]);
}

MarkingOperation readMarkingOperation(RbspReader& reader) {
    MarkingOperation operation;
    operation.op = checked(reader.ue(), 6);
    if (operation.op == 1 || operation.op == 3)
        operation.difference = reader.ue();
    if (operation.op == 2)
        operation.longTermPicNum = reader.ue();
    if (operation.op == 3 || operation.op == 6)
        operation.longTermFrameIdx = reader.ue();
    if (operation.op == 4)
        operation.maxLongTermFrameIdxPlus1 = reader.ue();
    return operation;
}

// dec_ref_pic_marking, present in reference pictures only.
void readDecRefPicMarking(RbspReader& reader, SliceHeader& header) {
    header.markingAt = reader.position();
    // An IDR picture has two flags here and other reference pictures a flag with an optional list.
    // A picture with nal_ref_idc 0 has neither and leaves the range empty.
    if (header.nalRefIdc != 0 && header.nalType == kIdrSlice) {
        header.noOutputOfPriorPics = reader.flag();
        header.longTermReference = reader.flag();
    } else if (header.nalRefIdc != 0 && (header.adaptiveMarking = reader.flag())) {
        // The closing operation 0 is not stored, as writeMarking adds it. The 67th operation
        // throws, so damaged data can't grow the list without bound.
        for (MarkingOperation operation = readMarkingOperation(reader); operation.op != 0;
             operation = readMarkingOperation(reader)) {
            header.marking.push_back(operation);
            if (header.marking.size() > 66)
                throw BitstreamError("too many marking operations");
        }
    }
    header.markingEnd = reader.position();
}

// cabac_init_idc to the deblocking filter's fields: the rest of the header, read only to
// find where the slice data starts.
void skipHeaderTail(RbspReader& reader, uint32_t sliceType, const Pps& pps) {
    if (pps.cabac && sliceType != kI && sliceType != kSI)
        reader.ue(); // cabac_init_idc
    reader.se();     // slice_qp_delta
    if (sliceType == kSP)
        reader.skip(1); // sp_for_switch_flag
    if (sliceType == kSP || sliceType == kSI)
        reader.se(); // slice_qs_delta
    // The value 1 turns the deblocking filter off, and the two offsets are then absent.
    if (pps.deblockingFilterControlPresent && reader.ue() != 1) {
        reader.se(); // slice_alpha_c0_offset_div2
        reader.se(); // slice_beta_offset_div2
    }
}

} // namespace

// `rbsp` may be just the start of the payload, provided that it covers the header. Nullopt also
// stands for a NAL unit that is not a slice of the two types handled, for sets not yet stored and
// for slice groups.
std::optional<SliceHeader> parseSliceHeader(std::span<const uint8_t> rbsp,
                                            const ParameterSets& sets) try {
    if (rbsp.empty())
        return std::nullopt;
    SliceHeader header;
    header.nalRefIdc = nalRefIdc(rbsp[0]);
    header.nalType = nalType(rbsp[0]);
    if (header.nalType != kNonIdrSlice && header.nalType != kIdrSlice)
        return std::nullopt;
    RbspReader reader(rbsp);
    reader.skip(8);
    reader.ue(); // first_mb_in_slice
    header.sliceType = checked(reader.ue(), 9) % 5;
    header.ppsId = checked(reader.ue(), 255);
    const Pps* pps = sets.pps(header.ppsId);
    const Sps* sps = pps ? sets.spsOf(*pps) : nullptr;
    // A null `pps` leaves `sps` null too, so the first test guards the dereference in the second.
    if (!sps || pps->numSliceGroups > 1)
        return std::nullopt;
    readPictureNumbering(reader, header, *sps, *pps);
    if (pps->redundantPicCntPresent)
        reader.ue(); // redundant_pic_cnt
    if (header.sliceType == kB)
        reader.skip(1); // direct_spatial_mv_pred_flag
    const std::array<uint32_t, 2> active = readActiveReferences(reader, header.sliceType, *pps);
    readRefPicListModification(reader, header);
    skipPredWeightTable(reader, header.sliceType, *sps, *pps, active);
    readDecRefPicMarking(reader, header);
    skipHeaderTail(reader, header.sliceType, *pps);
    // The first bit after the header. With CABAC, alignment bits may still lie between it and the
    // slice data.
    header.end = reader.position();
    return header;
} catch (const BitstreamError&) {
    return std::nullopt;
}

namespace {

// The header with the new fields, up to where the original header ends.
RbspWriter writeHeader(std::span<const uint8_t> rbsp, const SliceHeader& original,
                       const SliceHeader& header, const Sps& sps) {
    // The positions in `original` index into `rbsp`, while the values come from `header`. `sps`
    // has to be the set the slice was read with, since its field widths are used to step over the
    // old fields.
    RbspWriter writer;
    // Keeps the top three bits, which hold nal_ref_idc, and replaces the type: 0x61 becomes 0x65
    // for an IDR slice. As nal_ref_idc comes from the source byte, header.nalRefIdc has to agree
    // with it for the marking below to fit.
    writer.bits((rbsp[0] & 0xe0) | header.nalType, 8);
    writer.copy(rbsp, 8, original.frameNumAt);
    writer.bits(header.frameNum, static_cast<int>(sps.log2MaxFrameNum));
    writer.copy(rbsp, original.frameNumAt + sps.log2MaxFrameNum, original.idrPicIdAt);
    if (header.nalType == kIdrSlice)
        writer.ue(header.idrPicId);
    writer.copy(rbsp, original.idrPicIdEnd, original.pocLsbAt);
    if (original.pocLsbEnd > original.pocLsbAt)
        writer.bits(header.pocLsb, static_cast<int>(sps.log2MaxPocLsb));
    writer.copy(rbsp, original.pocLsbEnd, original.modificationAt);
    // Whether there are modification fields depends on the slice type, which a renumbering leaves
    // alone, so the original range answers it.
    if (original.modificationEnd > original.modificationAt) {
        writeModifications(writer, header, 0);
        if (header.sliceType == kB)
            writeModifications(writer, header, 1);
    }
    writer.copy(rbsp, original.modificationEnd, original.markingAt);
    if (header.nalRefIdc != 0)
        writeMarking(writer, header);
    writer.copy(rbsp, original.markingEnd, original.end);
    return writer;
}

} // namespace

// Needs the whole payload, as the slice data is copied from it to the end.
std::vector<uint8_t> writeSlice(std::span<const uint8_t> rbsp, const SliceHeader& original,
                                const SliceHeader& header, const Sps& sps, const Pps& pps) {
    RbspWriter writer = writeHeader(rbsp, original, header, sps);
    if (pps.cabac) {
        // CABAC data starts on a byte boundary, after alignment bits that are all ones.
        writer.align(true);
        std::vector<uint8_t> out = writer.take();
        // Rounding up drops the source's alignment bits, which align() has just replaced: a header
        // ending at bit 45 has its data at byte (45 + 7) / 8 = 6.
        out.insert(out.end(), rbsp.begin() + static_cast<ptrdiff_t>((original.end + 7) / 8),
                   rbsp.end());
        return out;
    }
    const size_t stop = stopBit(rbsp);
    if (stop < original.end)
        throw BitstreamError("a slice that ends inside its header");
    // Without CABAC the data follows the header directly and shifts by however many bits the
    // header grew or shrank. The stop bit therefore lands elsewhere and is written anew, and the
    // old trailing zeros are left behind.
    writer.copy(rbsp, original.end, stop);
    writer.flag(true);
    return writer.take();
}

// Avoids unescaping and escaping the whole slice where it can: the header and a few bytes after it
// are rebuilt, and the rest is taken from `stored` as it is. `rbsp` may hold just the start of the
// payload.
std::vector<uint8_t> rewriteStoredSlice(std::span<const uint8_t> stored,
                                        std::span<const uint8_t> rbsp, const SliceHeader& original,
                                        const SliceHeader& header, const Sps& sps, const Pps& pps) {
    RbspWriter writer = writeHeader(rbsp, original, header, sps);
    // From a byte boundary on, the payload stays as it was when the header's new length
    // keeps the data where it was within its bytes (always, with CABAC's alignment).
    const size_t same = (original.end + 7) / 8;
    // A header that grows from 45 to 53 bits leaves the data at the same bit within its bytes; one
    // that grows to 47 shifts every later byte.
    const bool aligned = pps.cabac || (writer.position() - original.end) % 8 == 0;
    // The stored bytes take over after a byte that is not zero, so that escaping goes on
    // from there as it did in the source.
    size_t join = same;
    // Escaping depends on the zeros before a byte, and the new header may end in a different run
    // of them; a byte that is not zero resets the count. With same = 6 and payload bytes 0, 0,
    // 0x80 from there, join is 8 and the stored bytes take over at payload byte 9.
    while (join < rbsp.size() && rbsp[join] == 0)
        ++join;
    // Also taken when the held part of the payload ends before such a byte. `original` still fits
    // the full payload, because its positions count from the same start.
    if (!aligned || join >= rbsp.size()) {
        const std::vector<uint8_t> whole = unescapeRbsp(stored);
        return escapeRbsp(writeSlice(whole, original, header, sps, pps));
    }
    // Both branches leave the writer on a byte boundary, which the whole bytes that follow rely
    // on. Without CABAC, up to seven bits of slice data share the header's last byte: after a
    // header of 45 bits, bits 45 to 47 are copied.
    if (pps.cabac)
        writer.align(true);
    else
        writer.copy(rbsp, original.end, same * 8);
    writer.copy(rbsp, same * 8, (join + 1) * 8);
    std::vector<uint8_t> out = escapeRbsp(writer.take());
    // Escape bytes make stored offsets run ahead of payload offsets, so the position has to be
    // translated before cutting.
    const size_t rest = storedOffset(stored, join + 1);
    out.insert(out.end(), stored.begin() + static_cast<ptrdiff_t>(rest), stored.end());
    return out;
}

} // namespace h264
