// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/h264_avcc.h"

#include "platform/media/bitstream/h264_syntax.h"
#include "platform/media/bitstream/nal_units.h"
#include "platform/media/bitstream/rbsp_bits.h"

namespace h264 {

// Finds the start codes first, then cuts the units between them. Bytes before the first start code
// are dropped, and the spans point into `stream`, which must outlive them. For 00 00 00 01 67 42
// 00 00 01 68 the starts are 4 and 9: the first unit ends at 9 - 3 = 6, giving 67 42, and the
// second is 68.
std::vector<std::span<const uint8_t>> annexBUnits(std::span<const uint8_t> stream) {
    std::vector<std::span<const uint8_t>> units;
    // Positions just past each three-byte start code; a four-byte one is a zero before it.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 2 < stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : stream.size();
        // Trailing zeros belong to the next start code (or pad the stream), not the unit.
        while (end > starts[k] && stream[end - 1] == 0)
            --end;
        // Start codes with nothing between them add no unit, so each unit returned has a first
        // byte.
        if (end > starts[k])
            units.push_back(stream.subspan(starts[k], end - starts[k]));
    }
    return units;
}

std::optional<int> avcCLengthSize(std::span<const uint8_t> avcC) {
    // Version 1, profile, compatibility, level, then the length size in the low two bits.
    if (avcC.size() < 7 || avcC[0] != 1)
        return std::nullopt;
    // The field stores the size less one: 0xff gives 3 + 1 = 4.
    return (avcC[4] & 3) + 1;
}

namespace {

// The spans point into the record they were read from and are valid only as long as its bytes.
struct AvcCLayout {
    int lengthSize = 0;
    std::vector<std::span<const uint8_t>> sps;
    std::vector<std::span<const uint8_t>> pps;
    std::span<const uint8_t> rest; // what follows the PPS (the High profiles' extension)
};

std::optional<AvcCLayout> readAvcC(std::span<const uint8_t> avcC) {
    const std::optional<int> lengthSize = avcCLengthSize(avcC);
    if (!lengthSize)
        return std::nullopt;
    AvcCLayout layout;
    layout.lengthSize = *lengthSize;
    size_t at = 5;
    auto readSets = [&](size_t count, std::vector<std::span<const uint8_t>>& into) {
        for (size_t i = 0; i < count; ++i) {
            if (at + 2 > avcC.size())
                return false;
            const size_t length = (size_t{avcC[at]} << 8) | avcC[at + 1];
            at += 2;
            // An empty set is refused because avcCParameterSetIds drops each set's first byte
            // unchecked. The subtraction cannot wrap: `at` is at most the size here.
            if (length == 0 || length > avcC.size() - at)
                return false;
            into.push_back(avcC.subspan(at, length));
            at += length;
        }
        return true;
    };
    // The count is read and `at` moved past it before readSets runs, so the lambda starts at the
    // first set's length. Byte 5 exists because avcCLengthSize asks for seven; the SPS may use up
    // the rest, hence the check before the PPS count.
    if (!readSets(avcC[at++] & 0x1f, layout.sps) || at >= avcC.size() ||
        !readSets(avcC[at++], layout.pps))
        return std::nullopt;
    layout.rest = avcC.subspan(at);
    return layout;
}

// The length goes into two bytes, so callers must keep a set within 0xffff bytes.
void appendSet(std::vector<uint8_t>& out, std::span<const uint8_t> set) {
    out.push_back(static_cast<uint8_t>(set.size() >> 8));
    out.push_back(static_cast<uint8_t>(set.size() & 0xff));
    out.insert(out.end(), set.begin(), set.end());
}

} // namespace

std::optional<std::vector<uint8_t>> avcCWithParameterSets(std::span<const uint8_t> avcC,
                                                          std::span<const uint8_t> sps,
                                                          std::span<const uint8_t> pps) {
    const std::optional<AvcCLayout> layout = readAvcC(avcC);
    // The counts must still fit after the addition: five bits for the SPS, a byte for the PPS.
    if (!layout || layout->sps.size() + 1 > 31 || layout->pps.size() + 1 > 255 || sps.empty() ||
        pps.empty() || sps.size() > 0xffff || pps.size() > 0xffff)
        return std::nullopt;
    std::vector<uint8_t> out(avcC.begin(), avcC.begin() + 5);
    // The top three bits are reserved and set; with one SPS already there, the byte becomes 0xe0 |
    // 2 = 0xe2.
    out.push_back(static_cast<uint8_t>(0xe0 | (layout->sps.size() + 1)));
    for (std::span<const uint8_t> set : layout->sps)
        appendSet(out, set);
    appendSet(out, sps);
    out.push_back(static_cast<uint8_t>(layout->pps.size() + 1));
    for (std::span<const uint8_t> set : layout->pps)
        appendSet(out, set);
    appendSet(out, pps);
    out.insert(out.end(), layout->rest.begin(), layout->rest.end());
    return out;
}

std::optional<ParameterSetIds> avcCParameterSetIds(std::span<const uint8_t> avcC) {
    const std::optional<AvcCLayout> layout = readAvcC(avcC);
    if (!layout)
        return std::nullopt;
    ParameterSetIds ids;
    ids.lengthSize = layout->lengthSize;
    // Only the ids are read: seq_parameter_set_id after the profile and level bytes,
    // pic_parameter_set_id first.
    try {
        for (std::span<const uint8_t> set : layout->sps) {
            // The NAL header byte is dropped here, so the 24 bits skipped next are profile,
            // compatibility and level.
            const std::vector<uint8_t> rbsp = unescapeRbsp(set.subspan(1), 16);
            RbspReader reader(rbsp);
            reader.skip(24);
            ids.sps.push_back(reader.ue());
        }
        for (std::span<const uint8_t> set : layout->pps) {
            const std::vector<uint8_t> rbsp = unescapeRbsp(set.subspan(1), 16);
            RbspReader reader(rbsp);
            ids.pps.push_back(reader.ue());
        }
    } catch (const BitstreamError&) {
        // One unreadable set voids the whole answer, so a caller never gets a partial list of ids.
        return std::nullopt;
    }
    return ids;
}

bool isUnreferencedPicture(std::span<const uint8_t> unit, int lengthSize) {
    for (std::span<const uint8_t> nal : lengthPrefixedUnits(unit, lengthSize).units) {
        const uint32_t type = nalType(nal[0]);
        // The first slice settles it; units before it, such as parameter sets, are passed over.
        if (type == kNonIdrSlice || type == kIdrSlice)
            return nalRefIdc(nal[0]) == 0;
    }
    return false;
}

namespace {

ParameterSets parameterSetsOf(const AvcCLayout& layout) {
    ParameterSets sets;
    // The SPS go in first, since a PPS refers to its SPS by id.
    for (const auto* kind : {&layout.sps, &layout.pps})
        for (std::span<const uint8_t> set : *kind)
            sets.add(unescapeRbsp(set));
    return sets;
}

} // namespace

std::optional<uint32_t> idrPicIdOf(std::span<const uint8_t> unit, std::span<const uint8_t> avcC) {
    const std::optional<AvcCLayout> layout = readAvcC(avcC);
    if (!layout)
        return std::nullopt;
    ParameterSets sets = parameterSetsOf(*layout);
    for (std::span<const uint8_t> nal : lengthPrefixedUnits(unit, layout->lengthSize).units) {
        const uint32_t type = nalType(nal[0]);
        // Sets sent inside the access unit join the record's before the slices after them are
        // read.
        if (type == kSps || type == kPps)
            sets.add(unescapeRbsp(nal));
        if (type == kNonIdrSlice)
            return std::nullopt;
        if (type == kIdrSlice) {
            // The header lies in the first bytes.
            const std::optional<SliceHeader> header =
                parseSliceHeader(unescapeRbsp(nal, 128), sets);
            return header ? std::optional(header->idrPicId) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> withIdrPicId(std::span<const uint8_t> unit,
                                                 std::span<const uint8_t> avcC, uint32_t id) try {
    const std::optional<AvcCLayout> layout = readAvcC(avcC);
    if (!layout)
        return std::nullopt;
    ParameterSets sets = parameterSetsOf(*layout);
    const LengthPrefixedUnits units = lengthPrefixedUnits(unit, layout->lengthSize);
    if (!units.whole)
        return std::nullopt;
    std::vector<uint8_t> out;
    for (std::span<const uint8_t> nal : units.units) {
        const uint32_t type = nalType(nal[0]);
        if (type == kSps || type == kPps)
            sets.add(unescapeRbsp(nal));
        // Declared outside the branch because `nal` points into it until the unit is appended.
        std::vector<uint8_t> rewritten;
        if (type == kIdrSlice) {
            // Unescaped whole, unlike in idrPicIdOf, because the slice data is written out again
            // behind the new header.
            const std::vector<uint8_t> rbsp = unescapeRbsp(nal);
            const std::optional<SliceHeader> header = parseSliceHeader(rbsp, sets);
            const Pps* pps = header ? sets.pps(header->ppsId) : nullptr;
            const Sps* sps = pps ? sets.spsOf(*pps) : nullptr;
            if (sps == nullptr)
                return std::nullopt;
            SliceHeader renumbered = *header;
            // The id is an Exp-Golomb code whose width varies: 0 takes one bit, 1 takes three. The
            // slice data may thus shift by a few bits, so the slice is rewritten and escaped anew
            // rather than patched.
            renumbered.idrPicId = id;
            rewritten = escapeRbsp(writeSlice(rbsp, *header, renumbered, *sps, *pps));
            nal = rewritten;
        }
        if (!appendLengthPrefixed(out, nal, layout->lengthSize))
            return std::nullopt;
    }
    return out;
} catch (const BitstreamError&) {
    return std::nullopt;
}

} // namespace h264
