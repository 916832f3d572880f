// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/geometry.h"

#include <array>
#include <cstdint>
#include <optional>

struct AVStream;

// A track matrix in the file's fixed-point form (16.16, with 2.30 in the last column),
// row by row, as FFmpeg's display-matrix side data holds it.
using DisplayMatrix = std::array<int32_t, 9>;
DisplayMatrix displayMatrixFromTransform(const CGAffineTransform& transform);
CGAffineTransform transformFromDisplayMatrix(const DisplayMatrix& matrix);
// The display matrix stored on a stream, if any.
std::optional<DisplayMatrix> streamDisplayMatrix(const AVStream* stream);
