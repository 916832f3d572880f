// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/exact/exact_cut_check.h"

#include "platform/media/av/stream_time.h"
#include "platform/media/bitstream/h264_avcc.h"
#include "platform/media/bitstream/h264_range_start.h"
#include "platform/media/export/exact/exact_range_plan.h"
#include "platform/media/export/export_source.h"
#include "platform/media/export/splice/h264_splice_encoder.h"

namespace {

// Whether a copy can start at the sync sample shown at `ts`: an IDR picture, or an I
// picture the rewrite turns into one.
bool copyCanStartAt(ExportSource& source, int64_t ts) {
    const AVCodecParameters& parameters = *source.stream()->codecpar;
    const std::span<const uint8_t> avcC(parameters.extradata,
                                        static_cast<size_t>(parameters.extradata_size));
    source.seek(ts);
    for (Packet packet = makePacket(); source.read(packet.get()); av_packet_unref(packet.get())) {
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // The seek may land on an earlier sync sample, so packets are passed over until a key
        // packet shown at `ts` or later.
        if (pts == AV_NOPTS_VALUE || (packet->flags & AV_PKT_FLAG_KEY) == 0 || pts < ts)
            continue;
        if (pts > ts)
            return false; // no sync sample there after all
        const std::span<const uint8_t> bytes(packet->data, static_cast<size_t>(packet->size));
        return h264::idrPicIdOf(bytes, avcC).has_value() || H264RangeStart(avcC, 0).kept(bytes);
    }
    return false;
}

} // namespace

bool exactCutPossible(const std::filesystem::path& url, int trackID, const CMTimeRange& range,
                      const std::vector<CMTime>& keyframes) {
    const ExactRangePlan plan = planExactRange(keyframes, range);
    // Also true for the empty plan of an empty or non-numeric range. The file is not opened in
    // either case.
    if (plan.copiedWhole())
        return true;
    ExportSource source(url, trackID, MediaType::Video);
    if (!H264SpliceEncoder::canMatch(*source.stream()->codecpar))
        return false;
    // Only a copy that follows a re-encoded head needs its first picture checked. With keyframes
    // at 0, 2 and 4 s, the range 1 to 5 s has head 1 to 2 and copy 2 to 4, so the sample at 2 s is
    // checked; 2 to 5 s has no head, and 1 to 3 s has no copy.
    if (!plan.head || !plan.copied)
        return true;
    const int64_t copyStart = streamTimestamp(plan.copied->start, source.stream()->time_base);
    // Without a timestamp there is no sample to look for, so the answer is no.
    return copyStart != AV_NOPTS_VALUE && copyCanStartAt(source, copyStart);
}
