// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/display_matrix.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

// Converts between affine transforms and nine-integer display matrices, and reads such a matrix
// from a stream. Scaling by 65536 with rounding turns 0.5 into 32768; the last column is constant,
// 1 << 30 being 1.0 in 2.30.
DisplayMatrix displayMatrixFromTransform(const CGAffineTransform& t) {
    auto fixed16 = [](double value) { return static_cast<int32_t>(std::lround(value * 65536.0)); };
    return {fixed16(t.a),  fixed16(t.b),  0,      fixed16(t.c), fixed16(t.d), 0,
            fixed16(t.tx), fixed16(t.ty), 1 << 30};
}

// The last column (m[2], m[5], m[8]) is ignored, so a perspective part is lost.
CGAffineTransform transformFromDisplayMatrix(const DisplayMatrix& m) {
    auto real = [](int32_t value) { return value / 65536.0; };
    return {real(m[0]), real(m[1]), real(m[3]), real(m[4]), real(m[6]), real(m[7])};
}

std::optional<DisplayMatrix> streamDisplayMatrix(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data == nullptr || size < sizeof(DisplayMatrix))
        return std::nullopt;
    DisplayMatrix matrix;
    // Copied because the byte pointer promises no int32_t alignment.
    std::memcpy(matrix.data(), data, sizeof matrix);
    return matrix;
}
