// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/splice/reencoded_run.h"

#include "platform/base/cancellation.h"
#include "platform/media/bitstream/h264_avcc.h"
#include "platform/media/bitstream/h264_range_start.h"
#include "platform/media/export/splice/shown_pictures.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

int64_t presentationTime(const AVPacket* packet) {
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

int64_t decodeTime(const AVPacket* packet) {
    return packet->dts != AV_NOPTS_VALUE ? packet->dts : presentationTime(packet);
}

std::span<const uint8_t> bytesOf(const AVPacket* packet) {
    return {packet->data, static_cast<size_t>(packet->size)};
}

// The stored packets from that sync sample on that decode before `endTs` (every picture
// shown before it does), less the sync sample's leading pictures (decoded from the GOP
// before, needed by nothing after it); and the first one stored that is shown at or after
// `endTs`: where a copy from there would start.
struct StoredRun {
    std::vector<Packet> packets;
    Packet after;
};

// The packet's bytes replaced by the rewrite's, when it gives any.
void rewritten(AVPacket* packet, const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes)
        return;
    AVBufferRef* buffer = av_buffer_alloc(bytes->size() + AV_INPUT_BUFFER_PADDING_SIZE);
    if (buffer == nullptr)
        throw MediaError("a re-encoded run", AVERROR(ENOMEM));
    std::memcpy(buffer->data, bytes->data(), bytes->size());
    std::memset(buffer->data + bytes->size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_buffer_unref(&packet->buf);
    packet->buf = buffer;
    packet->data = buffer->data;
    packet->size = static_cast<int>(bytes->size());
}

// An open GOP's I picture leaves the decoder without the pictures its reference marking
// names; renumbered as a range start (as a copy from it would be), the pictures decode
// from it cleanly.
StoredRun readRun(ExportSource& source, Packet first, int64_t endTs, const std::stop_token& stop) {
    StoredRun run;
    const AVCodecParameters& parameters = *source.stream()->codecpar;
    H264RangeStart renumbering(
        {parameters.extradata, static_cast<size_t>(std::max(parameters.extradata_size, 0))}, 0);
    const int64_t syncPts = presentationTime(first.get());
    rewritten(first.get(), renumbering.kept(bytesOf(first.get())));
    run.packets.push_back(std::move(first));
    for (Packet packet = makePacket(); source.read(packet.get()); packet = makePacket()) {
        throwIfCancelled(stop);
        const int64_t pts = presentationTime(packet.get());
        if (pts == AV_NOPTS_VALUE)
            continue;
        if (pts >= endTs && !run.after) {
            run.after = makePacket();
            checkAv(av_packet_ref(run.after.get(), packet.get()), "a re-encoded run");
        }
        if (decodeTime(packet.get()) >= endTs)
            break;
        if ((packet->flags & AV_PKT_FLAG_KEY) == 0 && pts < syncPts) {
            renumbering.skipped(bytesOf(packet.get()));
            continue;
        }
        rewritten(packet.get(), renumbering.kept(bytesOf(packet.get())));
        run.packets.push_back(std::move(packet));
    }
    return run;
}

} // namespace

std::optional<ReencodedRun> reencodeShownRange(ExportSource& source, int64_t startTs, int64_t endTs,
                                               const SpliceEncoderFor& encoderFor,
                                               const std::stop_token& stop,
                                               const std::function<void(int64_t)>& encoded) {
    const AVStream* stream = source.stream();
    const AVCodecParameters& parameters = *stream->codecpar;
    const std::string name = source.url().filename().string();
    if (!encoderFor || parameters.codec_id != AV_CODEC_ID_H264 || !(startTs < endTs))
        return std::nullopt;
    Packet first = makePacket();
    if (!source.seekToCleanSyncSampleShownBy(startTs, first.get()))
        return std::nullopt;
    ReencodedRun run;
    StoredRun stored = readRun(source, std::move(first), endTs, stop);
    for (const Packet& packet : stored.packets)
        run.reorderDelay =
            std::max(run.reorderDelay, presentationTime(packet.get()) - decodeTime(packet.get()));

    std::set<int64_t> wanted;
    std::map<int64_t, int64_t> durations;
    for (const Packet& packet : stored.packets) {
        const int64_t pts = presentationTime(packet.get());
        if (pts >= startTs && pts < endTs && (packet->flags & AV_PKT_FLAG_DISCARD) == 0) {
            wanted.insert(pts);
            durations[pts] = packet->duration;
        }
    }
    if (wanted.empty())
        return std::nullopt;
    uint32_t idrPicId = 0;
    if (stored.after && parameters.extradata != nullptr)
        run.followingIdrPicId = h264::idrPicIdOf(
            {stored.after->data, static_cast<size_t>(stored.after->size)},
            {parameters.extradata, static_cast<size_t>(parameters.extradata_size)});
    if (run.followingIdrPicId == 0u)
        idrPicId = 1;
    run.idrPicId = idrPicId;

    // Encoded as decoded: a GOP of large pictures is not held at once.
    const H264SpliceEncoder* encoder = nullptr;
    std::optional<H264SpliceEncoder::Run> encoding;
    bool matched = true;
    int64_t previous = AV_NOPTS_VALUE;
    size_t added = 0;
    const auto take = [&](Frame picture) {
        // The decoder may give out several pictures for one packet.
        throwIfCancelled(stop);
        if (!matched)
            return;
        if (encoder == nullptr) {
            encoder = encoderFor(parameters, stream->time_base, stream->avg_frame_rate, *picture);
            if (encoder == nullptr) {
                matched = false;
                return;
            }
            encoding.emplace(encoder->startRun(idrPicId));
        }
        // In the order shown, each picture as the encoder takes it.
        const int64_t pts = picture->best_effort_timestamp;
        if (!encoder->fits(*picture) || (previous != AV_NOPTS_VALUE && pts <= previous)) {
            matched = false;
            return;
        }
        previous = pts;
        encoding->add(*picture);
        ++added;
        if (encoded)
            encoded(pts);
    };
    forEachShownPicture(stream, stored.packets, wanted, name, take, stop);
    if (!matched || !encoding || added != wanted.size())
        return std::nullopt;
    run.packets = encoding->finish();
    auto pts = wanted.begin();
    for (Packet& packet : run.packets) {
        packet->pts = *pts;
        packet->dts = *pts - run.reorderDelay;
        packet->duration = durations[*pts];
        packet->time_base = stream->time_base;
        ++pts;
    }
    return run;
}
