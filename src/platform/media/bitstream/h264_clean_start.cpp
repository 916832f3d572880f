// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/h264_clean_start.h"

#include "platform/media/bitstream/h264_syntax.h"
#include "platform/media/bitstream/nal_units.h"
#include "platform/media/bitstream/rbsp_bits.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// The first slice's type names the picture's kind well enough: an encoder that mixes
// slice types within a picture does so only in pictures that are not I pictures.
H264Start startOfSlice(std::span<const uint8_t> slice) {
    if (h264::nalType(slice[0]) == h264::kIdrSlice)
        return H264Start::Clean;
    try {
        // first_mb_in_slice and slice_type lie within the first bytes.
        const std::vector<uint8_t> rbsp = unescapeRbsp(slice, 16);
        RbspReader reader(std::span<const uint8_t>(rbsp).subspan(1));
        reader.ue();
        const uint32_t type = reader.ue() % 5;
        return type == h264::kI || type == h264::kSI ? H264Start::Clean : H264Start::Gradual;
    } catch (const BitstreamError&) {
        return H264Start::Unknown;
    }
}

bool isSlice(std::span<const uint8_t> unit) {
    const uint32_t type = h264::nalType(unit[0]);
    return type == h264::kNonIdrSlice || type == h264::kIdrSlice;
}

} // namespace

H264Start h264StartOf(std::span<const uint8_t> accessUnit, int lengthSize) {
    const LengthPrefixedUnits units = lengthPrefixedUnits(accessUnit, lengthSize);
    size_t end = 0; // of the whole units
    for (std::span<const uint8_t> unit : units.units) {
        if (isSlice(unit))
            return startOfSlice(unit);
        end = static_cast<size_t>(unit.data() + unit.size() - accessUnit.data());
    }
    if (units.whole)
        return H264Start::Unknown;
    // The access unit was given in part: the unit it ends in may be the first slice.
    const auto lengthBytes = static_cast<size_t>(lengthSize);
    if (lengthBytes < 1 || lengthBytes > 4 || accessUnit.size() - end <= lengthBytes)
        return H264Start::Unknown;
    size_t length = 0;
    for (size_t i = 0; i < lengthBytes; ++i)
        length = (length << 8) | accessUnit[end + i];
    if (length == 0)
        return H264Start::Unknown;
    const std::span<const uint8_t> cut = accessUnit.subspan(end + lengthBytes);
    return isSlice(cut) ? startOfSlice(cut.first(std::min(cut.size(), length)))
                        : H264Start::Unknown;
}
