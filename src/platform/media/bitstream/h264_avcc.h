// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The parts of H.264's storage that a copy reads and extends around re-encoded pictures:
// Annex B byte streams (an encoder's output), avcC records (the sample description) and the
// NAL units of a stored access unit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace h264 {

// The NAL units of an Annex B byte stream, without their start codes.
std::vector<std::span<const uint8_t>> annexBUnits(std::span<const uint8_t> stream);

// The size of the NAL units' length fields (1 to 4) that an avcC record gives; nothing when
// it is not one.
std::optional<int> avcCLengthSize(std::span<const uint8_t> avcC);

// `avcC` with these SPS and PPS units added after its own; nothing when the record is
// malformed or would hold too many.
std::optional<std::vector<uint8_t>> avcCWithParameterSets(std::span<const uint8_t> avcC,
                                                          std::span<const uint8_t> sps,
                                                          std::span<const uint8_t> pps);

// The SPS and PPS ids an avcC record uses; nothing when it is malformed.
struct ParameterSetIds {
    std::vector<uint32_t> sps;
    std::vector<uint32_t> pps;
    int lengthSize = 0;
};
std::optional<ParameterSetIds> avcCParameterSetIds(std::span<const uint8_t> avcC);

// Whether an access unit (NAL units behind lengths of `lengthSize` bytes) is a picture no
// other picture refers to (its first slice's nal_ref_idc is 0); false when unsure.
bool isUnreferencedPicture(std::span<const uint8_t> unit, int lengthSize);

// The idr_pic_id of an IDR access unit stored as described by `avcC` (its first slice's);
// nothing for another picture, or when unsure.
std::optional<uint32_t> idrPicIdOf(std::span<const uint8_t> unit, std::span<const uint8_t> avcC);

// The access unit with every IDR slice carrying `id` as its idr_pic_id, the rest as it was;
// nothing when it cannot be read.
std::optional<std::vector<uint8_t>> withIdrPicId(std::span<const uint8_t> unit,
                                                 std::span<const uint8_t> avcC, uint32_t id);

} // namespace h264
