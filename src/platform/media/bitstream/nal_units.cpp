// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/bitstream/nal_units.h"

#include <cstddef>

namespace {

// Splits a stored access unit into views of its length-prefixed units, and builds one by appending
// units in the same layout. Both directions share one check of the length size. The views point
// into the caller's bytes, which must outlive them.
bool validLengthSize(int lengthSize) {
    return lengthSize >= 1 && lengthSize <= 4;
}

} // namespace

LengthPrefixedUnits lengthPrefixedUnits(std::span<const uint8_t> accessUnit, int lengthSize) {
    LengthPrefixedUnits found;
    if (!validLengthSize(lengthSize))
        return found;
    const auto lengthBytes = static_cast<size_t>(lengthSize);
    size_t at = 0;
    while (at < accessUnit.size()) {
        if (accessUnit.size() - at < lengthBytes)
            return found;
        size_t length = 0;
        for (size_t i = 0; i < lengthBytes; ++i)
            length = (length << 8) | accessUnit[at + i];
        at += lengthBytes;
        // Compared with the bytes left, because at + length could overflow a 32-bit size_t.
        if (length == 0 || length > accessUnit.size() - at)
            return found;
        found.units.push_back(accessUnit.subspan(at, length));
        at += length;
    }
    found.whole = true;
    return found;
}

bool appendLengthPrefixed(std::vector<uint8_t>& accessUnit, std::span<const uint8_t> unit,
                          int lengthSize) {
    // The shift runs only below 4 bytes, as shifting a 32-bit size_t by 32 is undefined. With a
    // size of 1, 255 bytes fit, but 256 >> 8 is 1 and is refused.
    if (!validLengthSize(lengthSize) || (lengthSize < 4 && unit.size() >> (8 * lengthSize) != 0) ||
        unit.size() > UINT32_MAX)
        return false;
    for (int shift = 8 * (lengthSize - 1); shift >= 0; shift -= 8)
        accessUnit.push_back(static_cast<uint8_t>(unit.size() >> shift));
    accessUnit.insert(accessUnit.end(), unit.begin(), unit.end());
    return true;
}
