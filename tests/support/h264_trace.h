// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// An independent reading of H.264 slice headers: FFmpeg's trace_headers bitstream filter
// (its coded bitstream reader) run over access units, its log read back. It shares no code
// with our own parser, so a misreading there cannot hide in a test that uses both.

#include "platform/media/bitstream/h264_syntax.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace h264_trace {

struct Slice {
    size_t accessUnit = 0; // which of the units given, from 0
    uint32_t nalType = 0;
    uint32_t refIdc = 0;
    uint32_t sliceType = 0;       // 0 to 9, as coded
    uint32_t log2MaxFrameNum = 4; // of the last sequence parameter set before it
    uint32_t frameNum = 0;
    uint32_t pocLsb = 0;
    std::optional<uint32_t> idrPicId;
    std::vector<h264::ListModification> modifications; // list 0, in order
    std::vector<h264::MarkingOperation> marking;       // without the closing 0
};

// The slices of length-prefixed access units (4-byte lengths), with the parameter sets of
// an avcC record. Throws std::runtime_error when the filter refuses a unit.
std::vector<Slice> traceSlices(std::span<const uint8_t> avcC,
                               const std::vector<std::vector<uint8_t>>& accessUnits);

// The slices of a file's first video track, stored order.
std::vector<Slice> traceFileSlices(const std::filesystem::path& file);

} // namespace h264_trace
