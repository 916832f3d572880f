// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The NAL units of a stored access unit (MP4 and QuickTime samples of H.264 and HEVC), each
// behind a big-endian length of 1 to 4 bytes that the sample description gives.

#include <cstdint>
#include <span>
#include <vector>

struct LengthPrefixedUnits {
    // In storage order, up to the first that is not whole.
    std::vector<std::span<const uint8_t>> units;
    // Every byte of the access unit belongs to one of them.
    bool whole = false;
};

// The units of `accessUnit`. A unit is never empty (it has its header at least): a zero
// length, a length running past the end or a length field cut short ends the walk there,
// and so does a length size outside 1 to 4, before any unit.
LengthPrefixedUnits lengthPrefixedUnits(std::span<const uint8_t> accessUnit, int lengthSize);

// Appends `unit` behind its length; false, with nothing appended, when its length does not
// fit in `lengthSize` bytes.
bool appendLengthPrefixed(std::vector<uint8_t>& accessUnit, std::span<const uint8_t> unit,
                          int lengthSize);
