// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Arbitrary bytes as an H.264 track's avcC record and the access units of a copied range,
// through the renumbering at the range's start. Input: a 2-byte length and the record,
// then units of a flag byte (odd: left out of the range), a 3-byte length and the bytes.
// A crash, a hang, a leak or a rewritten unit that is not whole NAL units is a finding.

#include "platform/base/process_settings.h"
#include "platform/media/bitstream/h264_range_start.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// The renumbering writes NAL units of the stored length size; every length must hold.
bool wholeUnits(const std::vector<uint8_t>& unit, int lengthSize) {
    for (size_t at = 0; at < unit.size();) {
        if (unit.size() - at < static_cast<size_t>(lengthSize))
            return false;
        size_t length = 0;
        for (int i = 0; i < lengthSize; ++i)
            length = (length << 8) | unit[at + static_cast<size_t>(i)];
        at += static_cast<size_t>(lengthSize);
        if (length == 0 || length > unit.size() - at)
            return false;
        at += length;
    }
    return true;
}

} // namespace

// The settings every program of ours makes at start-up.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    applyProcessSettings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    if (input.size() < 2)
        return 0;
    const size_t recordSize =
        std::min<size_t>((size_t{input[0]} << 8) | input[1], input.size() - 2);
    const std::span<const uint8_t> record = input.subspan(2, recordSize);
    input = input.subspan(2 + recordSize);
    const int lengthSize = record.size() > 4 ? (record[4] & 3) + 1 : 4;
    for (uint32_t idrPicId : {0u, 1u}) {
        H264RangeStart range(record, idrPicId);
        for (std::span<const uint8_t> rest = input; rest.size() >= 4;) {
            const bool leftOut = (rest[0] & 1) != 0;
            const size_t length = std::min<size_t>(
                (size_t{rest[1]} << 16) | (size_t{rest[2]} << 8) | rest[3], rest.size() - 4);
            const std::span<const uint8_t> unit = rest.subspan(4, length);
            rest = rest.subspan(4 + length);
            if (leftOut) {
                range.skipped(unit);
                continue;
            }
            if (const std::optional<std::vector<uint8_t>> rewritten = range.kept(unit))
                if (!wholeUnits(*rewritten, lengthSize))
                    std::abort();
        }
    }
    return 0;
}
