// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/composition/composition.h"
#include "platform/media/export/splice/h264_splice_encoder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// How a copied video range ends. The sync sample after the range belongs to the part cut
// away, but in an open GOP the pictures stored right after it are shown within the range
// and decoded from it. Copying that sync sample as well would put a picture from outside
// the range into the file, shown for however long a reader makes of it; the range's last
// pictures are re-encoded instead, as a run that needs nothing outside the range.
struct CopiedRangeEnd {
    // The source timestamps of the pictures stored after the end sync sample but shown
    // within the range; empty when there are none.
    std::vector<int64_t> dependentPts;
    // Their stand-ins in presentation (and decode) order, pts and dts in the source's time
    // base; the dts are the decode slots of the end sync sample and of those pictures, so
    // the run fits between the copied pictures and the next range. Empty when they could
    // not be re-encoded: the copy then ends before them.
    std::vector<Packet> standIns;
    // Without stand-ins, the range's last picture copied: it stays on until the range's end,
    // in the time of the pictures left out.
    std::optional<int64_t> lastCopiedPts;
    // For the re-encoded pictures of a segment of their own, the idr_pic_id of the stored
    // IDR picture they lead into, which theirs must differ from.
    std::optional<uint32_t> followingIdrPicId;
};

// The encoder for pictures like the one given, decoded from a stream of these parameters
// and time base; null when none fits them.
using SpliceEncoderFor = std::function<const H264SpliceEncoder*(
    const AVCodecParameters&, AVRational timeBase, AVRational frameRate, const AVFrame&)>;

// Reads the stored samples around the end of the segment's range, and when its end sync
// sample has dependent pictures, decodes them from the range's last sync sample and hands
// them to the encoder `encoderFor` gives (when one fits). Throws MediaError when the source
// cannot be read or the pictures not encoded, or CancellationError once `stop` is requested
// (checked at every packet).
CopiedRangeEnd planCopiedRangeEnd(const CompositionSegment& segment,
                                  const SpliceEncoderFor& encoderFor,
                                  const std::stop_token& stop = {});
