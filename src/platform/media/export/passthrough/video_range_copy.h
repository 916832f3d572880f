// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/bitstream/h264_range_start.h"
#include "platform/media/export/passthrough/placed_packets.h"
#include "platform/media/export/passthrough/range_timing.h"
#include "platform/media/export/splice/copied_range_end.h"

#include <cstdint>
#include <limits>
#include <optional>

// The copy of a video track's ranges, one after another, from stored packets in decode
// order. A range begins at its start sync sample and keeps, in storage order, the samples
// shown within it; pictures decoded from outside what is copied (an open GOP's leading
// pictures, those after a picture the source's edit list hides, those stored after the
// end sync sample) are left out, and the re-encoded stand-ins of the range's last pictures
// take the end sync sample's place. Decode times keep rising strictly across ranges. An
// H.264 range that starts at an open GOP's I picture is renumbered; a later HEVC range
// starting at a CRA picture is marked as a splice.
class VideoRangeCopy {
public:
    // Why a range is refused whose pictures are stored under a sample description other
    // than the output's (the source switches descriptions partway).
    static constexpr const char* changingDescriptionMessage =
        "This video changes its encoding settings partway, so it can’t be copied. Export it "
        "with re-encoding.";

    // `output`: the output stream's parameters, read as each range starts.
    VideoRangeCopy(PlacedPackets& placed, const AVCodecParameters& output)
        : m_placed(placed), m_output(output) {}

    // Starts the next range, of a stream with the parameters `source`; `end` is how it ends
    // when that was worked out beforehand (null: it ends at its end sync sample). Both are
    // read until the range ends.
    void beginRange(const RangeTiming& timing, const AVCodecParameters& source,
                    const CopiedRangeEnd* end);
    // Places the source's next packet, or leaves it out; false once the packet is past
    // everything the range shows (it is not placed).
    bool place(AVPacket* packet);
    // Places the range's pictures as `end` (given to beginRange) holds them re-encoded,
    // instead of copying any: a segment rebuilt at an exact cut.
    void placeReencoded();
    // The range's last picture copied shows until the range ends, however long the stored
    // timing says it lasts. The last packet placed must still be waiting.
    void endRange();

    const RangeReach& reach() const { return m_reach; }

private:
    enum class Step { Copy, LeaveOut, Done };

    bool startsCopy(AVPacket* packet, int64_t pts);
    Step stepFor(AVPacket* packet, int64_t pts);
    bool resumesAt(AVPacket* packet, int64_t pts, bool key);
    void noteDescription(const AVPacket& packet);
    void copy(AVPacket* packet, int64_t pts);
    void placeStandIns();
    void leaveOut(const AVPacket* packet);
    void keep(AVPacket* packet, bool stored, std::optional<uint32_t> following = std::nullopt);
    std::optional<uint32_t> idrPicIdOf(const AVPacket* packet) const;
    std::optional<uint32_t> renumberIdrPicture(AVPacket* packet, uint32_t stored,
                                               std::optional<uint32_t> following) const;
    int64_t nextDecodeTime(int64_t dts);
    void startRenumbering();
    void markSplice(AVPacket* first) const;

    PlacedPackets& m_placed;
    const AVCodecParameters& m_output;
    RangeTiming m_timing;
    const AVCodecParameters* m_source = nullptr;
    const CopiedRangeEnd* m_end = nullptr;
    size_t m_ranges = 0; // begun so far
    RangeReach m_reach;
    int64_t m_shownFrom = 0;   // the sync sample the copy (re)started at
    bool m_resuming = false;   // after a picture left out that later ones may refer to
    int64_t m_latestShown = 0; // the latest presentation time copied in the range
    bool m_keptInRange = false;
    int64_t m_shownEnd = 0;    // where the range's copied pictures stop being shown
    bool m_endReached = false; // the sync sample after the range was read
    uint32_t m_starts = 0;     // of copies, for the IDR picture ids
    int64_t m_lastDts = AV_NOPTS_VALUE;
    bool m_otherDescription = false; // the packets come under another sample description
    // The idr_pic_id of the last picture placed when it is an H.264 IDR picture: an IDR
    // picture right after it must carry another.
    std::optional<uint32_t> m_lastIdrPicId;
    std::optional<H264RangeStart> m_h264; // renumbers a range that starts at an open GOP
};
