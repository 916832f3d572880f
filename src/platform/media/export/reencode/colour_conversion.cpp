// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/colour_conversion.h"

#include <initializer_list>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

// Works out which colour a picture is in and which colour the output takes, and converts between
// them. outputColourFor and hdrOutputColour give the target; pictureColour completes a frame's own
// tags with the help of that target, and convertibleColour tells whether the pair can be bridged.
// ColourConversion then builds one zimg graph for a given pair, size and depth and runs each
// picture through it.
constexpr int hdRows = 720;

bool oneOf(int value, std::initializer_list<int> allowed) {
    for (int one : allowed)
        if (value == one)
            return true;
    return false;
}

// Primaries and transfers share these numbers; a matrix of 0 is RGB, and said.
bool unsaid(int value) {
    return oneOf(value, {AVCOL_PRI_UNSPECIFIED, AVCOL_PRI_RESERVED, AVCOL_PRI_RESERVED0});
}

bool unsaidMatrix(int value) {
    return value == AVCOL_SPC_UNSPECIFIED || value == AVCOL_SPC_RESERVED;
}

bool convertibleMatrixAndPrimaries(const VideoColour& colour) {
    return oneOf(colour.matrix,
                 {AVCOL_SPC_BT709, AVCOL_SPC_BT470BG, AVCOL_SPC_SMPTE170M, AVCOL_SPC_BT2020_NCL}) &&
           oneOf(colour.primaries,
                 {AVCOL_PRI_BT709, AVCOL_PRI_BT470BG, AVCOL_PRI_SMPTE170M, AVCOL_PRI_BT2020});
}

bool sdrTransfer(int transfer) {
    return oneOf(transfer, {AVCOL_TRC_BT709, AVCOL_TRC_SMPTE170M, AVCOL_TRC_BT2020_10,
                            AVCOL_TRC_BT2020_12, AVCOL_TRC_IEC61966_2_1});
}

} // namespace

VideoColour outputColourFor(int height) {
    return {AVCOL_PRI_BT709, AVCOL_TRC_BT709,
            height >= hdRows ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M};
}

VideoColour hdrOutputColour(int transfer) {
    return {AVCOL_PRI_BT2020, transfer, AVCOL_SPC_BT2020_NCL};
}

bool hdrTransfer(int transfer) {
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

VideoColour pictureColour(const AVFrame& picture, int storedHeight, const VideoColour& output) {
    VideoColour colour{picture.color_primaries, picture.color_trc, picture.colorspace};
    // The transfer is settled first because it decides whether the picture counts as HDR, which in
    // turn picks the other defaults. An untagged 576-row picture with an SDR output gets the SMPTE
    // 170M matrix and the output's primaries; the same picture tagged PQ gets BT.2020 for both.
    if (unsaid(colour.transfer))
        colour.transfer = output.transfer;
    const bool hdr = hdrTransfer(colour.transfer);
    if (unsaidMatrix(colour.matrix))
        colour.matrix = hdr                      ? AVCOL_SPC_BT2020_NCL
                        : storedHeight >= hdRows ? AVCOL_SPC_BT709
                                                 : AVCOL_SPC_SMPTE170M;
    if (unsaid(colour.primaries))
        colour.primaries = hdr ? AVCOL_PRI_BT2020 : output.primaries;
    return colour;
}

bool convertibleColour(const VideoColour& from, const VideoColour& to) {
    if (!convertibleMatrixAndPrimaries(from) || !convertibleMatrixAndPrimaries(to))
        return false;
    // SDR transfers can be paired freely, but an HDR one must match exactly: PQ to HLG is refused,
    // and so is a transfer in neither group.
    if (sdrTransfer(from.transfer))
        return sdrTransfer(to.transfer);
    return hdrTransfer(from.transfer) && from.transfer == to.transfer;
}

ColourConversion::ColourConversion(int width, int height, const VideoColour& from,
                                   const VideoColour& to, int depth)
    : m_graph(yuv420Format(width, height, from, depth), yuv420Format(width, height, to, depth)) {}

void ColourConversion::convert(const AVFrame& in, AVFrame& out) const {
    // The three planes are Y, U and V, each with its distance between rows in bytes. `out` must
    // already have its buffers, as nothing is allocated here.
    const void* from[3] = {in.data[0], in.data[1], in.data[2]};
    const std::ptrdiff_t fromStride[3] = {in.linesize[0], in.linesize[1], in.linesize[2]};
    void* to[3] = {out.data[0], out.data[1], out.data[2]};
    const std::ptrdiff_t toStride[3] = {out.linesize[0], out.linesize[1], out.linesize[2]};
    m_graph.process(from, fromStride, to, toStride);
}
