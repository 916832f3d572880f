// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/splice/copied_range_end.h"

#include "platform/base/cancellation.h"
#include "platform/media/av/stream_time.h"
#include "platform/media/export/export_source.h"
#include "platform/media/export/splice/shown_pictures.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

int64_t presentationTime(const AVPacket* packet) {
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

// The packets from the range's last sync sample to the end of its dependent pictures, as
// stored, with where the sync sample after the range sits among them.
struct RangeTail {
    std::vector<Packet> packets; // decode order
    std::optional<size_t> endKey;
};

// Places `source` on a sync sample shown before `endTs` and at or after `startTs`: the
// demuxer seeks by decode time, which may land on the end sync sample itself.
bool seekBefore(ExportSource& source, int64_t startTs, int64_t endTs, Packet& first) {
    int64_t target = endTs;
    for (int attempt = 0; attempt < 16; ++attempt) {
        source.seek(target);
        bool found = false;
        while (source.read(first.get())) {
            if ((first->flags & AV_PKT_FLAG_KEY) != 0 &&
                presentationTime(first.get()) != AV_NOPTS_VALUE) {
                found = true;
                break;
            }
            av_packet_unref(first.get());
        }
        if (!found)
            return false;
        const int64_t pts = presentationTime(first.get());
        if (pts < endTs && pts >= startTs)
            return true;
        if (target <= startTs)
            return pts < endTs; // before the range: reading on reaches it
        const int64_t earlier = std::min(pts, first->dts != AV_NOPTS_VALUE ? first->dts : pts) - 1;
        target = std::max(startTs, std::min(target - 1, earlier));
        av_packet_unref(first.get());
    }
    return false;
}

// The packet's timing, flags and place in the file, without its bytes.
Packet withoutData(AVPacket* packet) {
    Packet kept = makePacket();
    checkAv(av_packet_copy_props(kept.get(), packet), "reading the end of a range");
    av_packet_unref(packet);
    return kept;
}

// Gives the tail's packets their bytes, read again from the sync sample the scan started
// at: they are the stored samples at those places in the file, in the same order.
bool readTailData(ExportSource& source, int64_t startTs, int64_t endTs, RangeTail& tail) {
    Packet packet = makePacket();
    if (!seekBefore(source, startTs, endTs, packet))
        return false;
    size_t next = 0;
    do {
        AVPacket* wanted = tail.packets[next].get();
        if (packet->pos == wanted->pos && packet->dts == wanted->dts) {
            av_packet_unref(wanted);
            av_packet_move_ref(wanted, packet.get());
            ++next;
        } else {
            av_packet_unref(packet.get());
        }
    } while (next < tail.packets.size() && source.read(packet.get()));
    return next == tail.packets.size();
}

// Mirrors how the copy decides where a range ends: the first sync sample shown at or
// after the end, then the pictures stored after it that are shown within the range. The
// scan keeps only the packets' timing (a GOP of large samples would be hundreds of
// megabytes); the bytes are read again only for a range whose end depends on them.
RangeTail readTail(ExportSource& source, int64_t startTs, int64_t endTs,
                   const std::stop_token& stop) {
    RangeTail tail;
    Packet packet = makePacket();
    if (!seekBefore(source, startTs, endTs, packet))
        return tail;
    int64_t gopStart = presentationTime(packet.get());
    do {
        throwIfCancelled(stop);
        const int64_t pts = presentationTime(packet.get());
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (pts == AV_NOPTS_VALUE || (packet->dts != AV_NOPTS_VALUE && packet->dts >= endTs))
            break;
        if ((packet->flags & AV_PKT_FLAG_DISCARD) != 0) {
            // Hidden by the source's edit list: never copied, but perhaps a reference of
            // what is decoded after it.
            if (!tail.endKey) {
                tail.packets.push_back(withoutData(packet.get()));
            } else {
                av_packet_unref(packet.get());
            }
            continue;
        }
        if (tail.endKey) {
            if (key || pts >= endTs || pts < startTs)
                break;
        } else if (key && pts >= endTs) {
            tail.endKey = tail.packets.size();
        } else if (key && pts >= startTs) {
            // A later GOP of the range: decoding starts there.
            tail.packets.clear();
            gopStart = pts;
        } else if (pts < gopStart) {
            // A leading picture of the GOP's sync sample: it needs the GOP before, and
            // nothing after needs it.
            av_packet_unref(packet.get());
            continue;
        }
        tail.packets.push_back(withoutData(packet.get()));
    } while (source.read(packet.get()));
    if (tail.endKey && *tail.endKey + 1 == tail.packets.size())
        tail.endKey.reset(); // nothing shown in the range depends on it
    if (tail.endKey && !readTailData(source, startTs, endTs, tail))
        throw MediaError("reading the end of a range again", AVERROR_INVALIDDATA);
    if (!tail.endKey)
        tail.packets.clear();
    return tail;
}

} // namespace

CopiedRangeEnd planCopiedRangeEnd(const CompositionSegment& segment,
                                  const SpliceEncoderFor& encoderFor, const std::stop_token& stop) {
    const std::string name = segment.url.filename().string();
    ExportSource source(segment.url, segment.sourceTrackID, MediaType::Video);
    const AVStream* stream = source.stream();
    const int64_t startTs = streamTimestamp(segment.sourceRange.start, stream->time_base);
    const int64_t endTs = streamTimestamp(segment.sourceRange.end(), stream->time_base);
    CopiedRangeEnd end;
    if (startTs == AV_NOPTS_VALUE || endTs == AV_NOPTS_VALUE)
        return end;
    const RangeTail tail = readTail(source, startTs, endTs, stop);
    if (!tail.endKey)
        return end;
    std::vector<int64_t> slots; // decode times the stand-ins may take
    std::map<int64_t, int64_t> durations;
    slots.push_back(tail.packets[*tail.endKey]->dts);
    for (size_t i = *tail.endKey + 1; i < tail.packets.size(); ++i) {
        const AVPacket* dependent = tail.packets[i].get();
        end.dependentPts.push_back(presentationTime(dependent));
        slots.push_back(dependent->dts);
        durations[presentationTime(dependent)] = dependent->duration;
    }
    std::sort(end.dependentPts.begin(), end.dependentPts.end());
    for (size_t i = 0; i < *tail.endKey; ++i) {
        const int64_t pts = presentationTime(tail.packets[i].get());
        if (pts >= startTs && pts < endTs && (tail.packets[i]->flags & AV_PKT_FLAG_DISCARD) == 0)
            end.lastCopiedPts = std::max(end.lastCopiedPts.value_or(pts), pts);
    }
    const AVCodecParameters& parameters = *stream->codecpar;
    if (!encoderFor || std::find(slots.begin(), slots.end(), AV_NOPTS_VALUE) != slots.end())
        return end;
    std::sort(slots.begin(), slots.end());

    const std::set<int64_t> wanted(end.dependentPts.begin(), end.dependentPts.end());
    const std::vector<Frame> pictures =
        decodeShownPictures(stream, tail.packets, wanted, name, stop);
    if (pictures.size() != wanted.size())
        return end; // the copy ends before pictures it could not rebuild
    const H264SpliceEncoder* encoder =
        encoderFor(parameters, stream->time_base, stream->avg_frame_rate, *pictures.front());
    if (encoder == nullptr ||
        !std::all_of(pictures.begin(), pictures.end(),
                     [&](const Frame& picture) { return encoder->fits(*picture); }))
        return end;
    std::vector<Packet> standIns = encoder->encode(pictures);
    for (size_t i = 0; i < standIns.size(); ++i) {
        AVPacket* standIn = standIns[i].get();
        standIn->pts = end.dependentPts[i];
        // The i-th earliest slot is no later than the i-th earliest picture: the i pictures
        // shown first were each decoded by their own time.
        standIn->dts = slots[i];
        standIn->duration = durations[standIn->pts];
        standIn->time_base = stream->time_base;
    }
    end.standIns = std::move(standIns);
    end.lastCopiedPts.reset();
    return end;
}
