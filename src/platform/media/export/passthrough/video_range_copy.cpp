// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/video_range_copy.h"

#include "platform/media/bitstream/h264_avcc.h"
#include "platform/media/bitstream/nal_units.h"

#include <algorithm>
#include <cstring>
#include <utility>

void VideoRangeCopy::beginRange(const RangeTiming& timing, const AVCodecParameters& source,
                                const CopiedRangeEnd* end) {
    m_timing = timing;
    // The demuxer names a switch of sample description once, whatever the seeks between.
    if (m_source != &source)
        m_otherDescription = false;
    m_source = &source;
    m_end = end;
    ++m_ranges;
    m_reach = {};
    m_resuming = false;
    m_keptInRange = false;
    m_shownEnd = std::numeric_limits<int64_t>::min();
    m_latestShown = std::numeric_limits<int64_t>::min();
    m_endReached = false;
    m_h264.reset();
}

bool VideoRangeCopy::place(AVPacket* packet) {
    noteDescription(*packet);
    const int64_t pts = shownAt(packet);
    if (pts == AV_NOPTS_VALUE) {
        if (m_reach.started)
            leaveOut(packet);
        return true;
    }
    if (!m_reach.started && !startsCopy(packet, pts))
        return true;
    // Decode times only rise, so once one reaches the end nothing later is shown in the
    // range.
    if (packet->dts != AV_NOPTS_VALUE && packet->dts >= m_timing.end)
        return false;
    switch (stepFor(packet, pts)) {
    case Step::Copy:
        copy(packet, pts);
        return true;
    case Step::LeaveOut:
        leaveOut(packet);
        return true;
    case Step::Done:
        break;
    }
    return false;
}

// Everything before the start sync sample belongs to the part that is cut. Stored but never
// shown: the source's edit list leaves it out (the lead-in to an edit that starts inside a
// GOP, the rest of a GOP after an edit ends), so it is not part of any range, whatever its
// timestamp says.
bool VideoRangeCopy::startsCopy(AVPacket* packet, int64_t pts) {
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    const bool hidden = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
    if (!key || hidden || pts < m_timing.start)
        return false;
    m_reach.started = true;
    m_shownFrom = pts;
    startRenumbering();
    if (m_ranges > 1)
        markSplice(packet);
    return true;
}

VideoRangeCopy::Step VideoRangeCopy::stepFor(AVPacket* packet, int64_t pts) {
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (packet->flags & AV_PKT_FLAG_DISCARD) {
        // The leading pictures of the sync sample the copy started at are left out anyway.
        // Any other hidden picture may be a reference of the pictures decoded after it:
        // they are left out up to the next sync sample shown.
        if (pts >= m_shownFrom)
            m_resuming = true;
        return Step::LeaveOut;
    }
    if (m_resuming && !resumesAt(packet, pts, key))
        return Step::LeaveOut;
    if (key && pts >= m_timing.end) {
        // The sync sample that begins the part cut away. Pictures stored after it but shown
        // before it (an open GOP's leading pictures) belong to the range but are decoded
        // from it: their stand-ins take its place, or the range ends before them.
        if (m_endReached)
            return Step::Done;
        m_endReached = true;
        placeStandIns();
        return Step::LeaveOut;
    }
    if (m_endReached)
        return pts >= m_timing.end || pts < m_timing.start ? Step::Done : Step::LeaveOut;
    // Shown before the sync sample the copy started at though decoded after it (an open
    // GOP's leading pictures), or shown after the end. With no sync sample at the end (a
    // range cut inside a GOP), the pictures decoded after one shown past it and shown
    // before it are B-frames, which may be predicted from it.
    if (pts >= m_timing.end)
        m_resuming = true;
    return pts < m_shownFrom || pts >= m_timing.end ? Step::LeaveOut : Step::Copy;
}

// A sync sample shown after every picture copied so far continues the range as a splice
// would.
bool VideoRangeCopy::resumesAt(AVPacket* packet, int64_t pts, bool key) {
    if (!key || pts <= m_latestShown || pts >= m_timing.end)
        return false;
    m_resuming = false;
    m_shownFrom = pts;
    startRenumbering();
    markSplice(packet);
    return true;
}

void VideoRangeCopy::noteDescription(const AVPacket& packet) {
    size_t size = 0;
    const uint8_t* data = av_packet_get_side_data(&packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
    if (!data)
        return;
    m_otherDescription = !(size == static_cast<size_t>(std::max(m_output.extradata_size, 0)) &&
                           (size == 0 || std::memcmp(data, m_output.extradata, size) == 0));
}

void VideoRangeCopy::copy(AVPacket* packet, int64_t pts) {
    // The output has one sample description: a picture stored under another would be
    // decoded with the wrong parameter sets, grey, so nothing is written instead.
    if (m_otherDescription)
        throw MediaError(changingDescriptionMessage);
    if (m_end && m_end->lastCopiedPts == pts)
        packet->duration = std::max<int64_t>(packet->duration, m_timing.end - pts);
    m_reach.note(pts, packet->duration);
    m_latestShown = std::max(m_latestShown, pts);
    int64_t outPts = m_timing.toOutput(pts);
    const int64_t outDts =
        nextDecodeTime(packet->dts != AV_NOPTS_VALUE ? m_timing.toOutput(packet->dts) : outPts);
    outPts = std::max(outPts, outDts);
    m_timing.retime(packet, outPts, outDts);
    // A picture stored as lasting past the range's end is shown up to it.
    if (outPts < m_timing.placedEnd && outPts + packet->duration > m_timing.placedEnd)
        packet->duration = m_timing.placedEnd - outPts;
    m_shownEnd = std::max(m_shownEnd, outPts + packet->duration);
    m_keptInRange = true;
    keep(packet, true);
}

// The re-encoded pictures that stand in for the range's last ones, in the end sync
// sample's decode slot and theirs.
void VideoRangeCopy::placeStandIns() {
    if (m_end == nullptr)
        return;
    for (const Packet& standIn : m_end->standIns) {
        Packet placed = makePacket();
        if (av_packet_ref(placed.get(), standIn.get()) < 0)
            throw MediaError("the end of a copied range", AVERROR(ENOMEM));
        m_reach.note(placed->pts, placed->duration);
        const int64_t outDts = nextDecodeTime(m_timing.toOutput(placed->dts));
        m_timing.retime(placed.get(), std::max(m_timing.toOutput(placed->pts), outDts), outDts);
        m_latestShown = std::max(m_latestShown, standIn->pts);
        m_shownEnd = std::max(m_shownEnd, placed->pts + placed->duration);
        m_keptInRange = true;
        // The run leads into the stored IDR picture after the range, when there is one.
        keep(placed.get(), false,
             &standIn == &m_end->standIns.front() ? m_end->followingIdrPicId : std::nullopt);
    }
}

// Joins of sources with different reorder delays could make decode times meet; the
// smallest nudge keeps them strictly rising.
int64_t VideoRangeCopy::nextDecodeTime(int64_t dts) {
    if (m_lastDts != AV_NOPTS_VALUE && dts <= m_lastDts)
        dts = m_lastDts + 1;
    m_lastDts = dts;
    return dts;
}

void VideoRangeCopy::placeReencoded() {
    m_reach.started = true;
    placeStandIns();
}

void VideoRangeCopy::endRange() {
    if (!m_keptInRange || m_placed.empty() || m_shownEnd >= m_timing.placedEnd)
        return;
    AVPacket* last = m_placed.back();
    if (last->pts != AV_NOPTS_VALUE && last->pts < m_timing.placedEnd)
        last->duration = m_timing.placedEnd - last->pts;
}

// A picture of the range's GOPs that the copy leaves out.
void VideoRangeCopy::leaveOut(const AVPacket* packet) {
    if (m_h264)
        m_h264->skipped({packet->data, static_cast<size_t>(packet->size)});
}

namespace {

// A buffer of its own for the new bytes: the old ones are not copied first.
void replaceData(AVPacket* packet, const std::vector<uint8_t>& bytes) {
    AVBufferRef* buffer = av_buffer_alloc(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    if (buffer == nullptr)
        throw MediaError("the start of a copied range", AVERROR(ENOMEM));
    std::memcpy(buffer->data, bytes.data(), bytes.size());
    std::memset(buffer->data + bytes.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_buffer_unref(&packet->buf);
    packet->buf = buffer;
    packet->data = buffer->data;
    packet->size = static_cast<int>(bytes.size());
}

} // namespace

// `stored` for a sample of the source, which the range's renumbering may rewrite;
// `following`, the idr_pic_id of an IDR picture known to come right after it.
void VideoRangeCopy::keep(AVPacket* packet, bool stored, std::optional<uint32_t> following) {
    if (m_h264 && stored)
        if (std::optional<std::vector<uint8_t>> bytes =
                m_h264->kept({packet->data, static_cast<size_t>(packet->size)}))
            replaceData(packet, *bytes);
    const std::optional<uint32_t> idrPicId = idrPicIdOf(packet);
    const std::optional<uint32_t> before = std::exchange(m_lastIdrPicId, idrPicId);
    if (idrPicId && idrPicId == before) {
        // A stored picture whose header cannot be rewritten goes as stored, as a copy always
        // took it; re-encoded ones are libx264's and always can be.
        if (const std::optional<uint32_t> id = renumberIdrPicture(packet, *idrPicId, following))
            m_lastIdrPicId = id;
        else if (!stored)
            throw MediaError("the pictures at an exact cut", AVERROR_INVALIDDATA);
    }
    m_placed.push(packet);
}

std::optional<uint32_t> VideoRangeCopy::idrPicIdOf(const AVPacket* packet) const {
    // Only sync samples can be IDR pictures; the others are not read.
    if (m_output.codec_id != AV_CODEC_ID_H264 || (packet->flags & AV_PKT_FLAG_KEY) == 0 ||
        m_output.extradata == nullptr)
        return std::nullopt;
    return h264::idrPicIdOf({packet->data, static_cast<size_t>(packet->size)},
                            {m_output.extradata, static_cast<size_t>(m_output.extradata_size)});
}

// An IDR picture right after another with its id (where one range ends on its IDR picture
// and the next starts at one, or a run of re-encoded pictures meets a copied one) takes one
// that neither the picture before has, nor the one after as far as it is known: `following`,
// or the stored stream's next id, as encoders count them (alternating or counting up), so
// that a stream of IDR pictures only is not rewritten to its end. None when its slice headers
// cannot be rewritten.
std::optional<uint32_t>
VideoRangeCopy::renumberIdrPicture(AVPacket* packet, uint32_t stored,
                                   std::optional<uint32_t> following) const {
    uint32_t id = 0;
    while (id == stored || id == (stored ^ 1u) || id == stored + 1 || id == following)
        ++id;
    const std::optional<std::vector<uint8_t>> renumbered =
        h264::withIdrPicId({packet->data, static_cast<size_t>(packet->size)},
                           {m_output.extradata, static_cast<size_t>(m_output.extradata_size)}, id);
    if (!renumbered)
        return std::nullopt;
    replaceData(packet, *renumbered);
    return id;
}

// The copy starts, or starts again, at a sync sample: for H.264 a renumbering of its own
// follows from there. Consecutive starts take turns at the IDR picture id.
void VideoRangeCopy::startRenumbering() {
    m_h264.reset();
    // An IDR picture right after another takes an id of its own.
    uint32_t idrPicId = m_starts % 2;
    if (m_lastIdrPicId == idrPicId)
        idrPicId ^= 1;
    if (m_source->codec_id == AV_CODEC_ID_H264 && m_source->extradata)
        m_h264.emplace(std::span<const uint8_t>(m_source->extradata,
                                                static_cast<size_t>(m_source->extradata_size)),
                       idrPicId);
    ++m_starts;
}

// A range after the first may start at an HEVC CRA picture, which carries on the picture
// order of what the decoder saw before: the previous range's pictures, with which its own
// would clash. Marked as a broken link (BLA) instead, the picture starts a sequence of its
// own after the decoder has shown every earlier picture, as in any splice; the pictures
// that led it in the source were left out already.
void VideoRangeCopy::markSplice(AVPacket* first) const {
    // 'hvcC' gives the size of the NAL unit lengths in its 22nd byte.
    if (m_output.codec_id != AV_CODEC_ID_HEVC || m_output.extradata_size < 23 ||
        m_output.extradata[0] != 1)
        return;
    const int lengthSize = (m_output.extradata[21] & 3) + 1;
    if (av_packet_make_writable(first) < 0)
        throw MediaError("the start of a copied range", AVERROR(ENOMEM));
    constexpr int kCra = 21, kBlaWithLeadingPictures = 16;
    // Units after one that is not whole are left as they are.
    for (std::span<const uint8_t> unit :
         lengthPrefixedUnits({first->data, static_cast<size_t>(first->size)}, lengthSize).units) {
        uint8_t& header = first->data[unit.data() - first->data];
        if (((header >> 1) & 0x3f) == kCra)
            header = static_cast<uint8_t>((header & 0x81) | (kBlaWithLeadingPictures << 1));
    }
}
