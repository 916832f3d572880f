// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Arbitrary bytes as the start of an H.264 sync sample, asked whether a copy starts clean
// there: a first byte choosing the length size (1 to 4), then the access unit. A crash, a
// hang, a leak, or a part of the access unit that answers otherwise than the whole (a part
// may only fail to tell) is a finding.

#include "platform/base/process_settings.h"
#include "platform/media/bitstream/h264_clean_start.h"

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
    if (size < 1)
        return 0;
    const int lengthSize = (data[0] & 3) + 1;
    const std::span<const uint8_t> accessUnit(data + 1, size - 1);
    const H264Start whole = h264StartOf(accessUnit, lengthSize);
    for (const size_t cut : {accessUnit.size() / 2, accessUnit.size() - accessUnit.size() / 8}) {
        const H264Start part = h264StartOf(accessUnit.first(cut), lengthSize);
        if (part != whole && part != H264Start::Unknown)
            std::abort();
    }
    return 0;
}
