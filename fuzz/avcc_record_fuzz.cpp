// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Arbitrary bytes as an H.264 track's avcC record, through what an export does with one
// before it re-encodes a range's last pictures: reading the ids of its parameter sets and
// adding a pair of its own. Also through the Annex B splitter, and as an access unit whose
// first slice is asked whether other pictures refer to it; and split in two, as a record
// and an IDR picture stored under it whose idr_pic_id is read and rewritten. A crash, a
// hang, a leak, a readable record with sets added that no longer reads with one more of
// each, or a rewritten IDR picture that does not read with its new id is a finding.

#include "platform/base/process_settings.h"
#include "platform/media/bitstream/h264_avcc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// The settings every program of ours makes at start-up.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    applyProcessSettings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    for (std::span<const uint8_t> unit : h264::annexBUnits(input))
        if (unit.empty() || unit.data() < data || unit.data() + unit.size() > data + size)
            std::abort();
    for (int lengthSize = 0; lengthSize <= 5; ++lengthSize)
        h264::isUnreferencedPicture(input, lengthSize);
    const std::optional<h264::ParameterSetIds> ids = h264::avcCParameterSetIds(input);
    // A Baseline SPS and a PPS with id 1.
    static constexpr uint8_t sps[] = {0x67, 66, 0, 30, 0x5e, 0xe8};
    static constexpr uint8_t pps[] = {0x68, 0x4b, 0xe0};
    const std::optional<std::vector<uint8_t>> added = h264::avcCWithParameterSets(input, sps, pps);
    // Adding sets reads only the record's layout; where the ids read too, they still do.
    if (added && ids) {
        const std::optional<h264::ParameterSetIds> after = h264::avcCParameterSetIds(*added);
        if (!after || after->sps.size() != ids->sps.size() + 1 ||
            after->pps.size() != ids->pps.size() + 1 || after->sps.back() != 1 ||
            after->pps.back() != 1 || after->lengthSize != ids->lengthSize)
            std::abort();
    }
    // The first byte says where the record ends and the access unit begins.
    if (size > 1) {
        const size_t split = std::min<size_t>(data[0], size - 1);
        const std::span<const uint8_t> avcC = input.subspan(1, split);
        const std::span<const uint8_t> unit = input.subspan(1 + split);
        const std::optional<uint32_t> id = h264::idrPicIdOf(unit, avcC);
        const std::optional<std::vector<uint8_t>> rewritten = h264::withIdrPicId(unit, avcC, 7);
        // Its header may have grown past what is read of it, but never reads another id.
        if (id && rewritten)
            if (const std::optional<uint32_t> again = h264::idrPicIdOf(*rewritten, avcC);
                again && *again != 7)
                std::abort();
    }
    return 0;
}
