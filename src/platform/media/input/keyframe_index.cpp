// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/input/keyframe_index.h"

#include "platform/media/av/av_handles.h"
#include "platform/media/av/stream_time.h"

#include <algorithm>
#include <limits>

namespace {

// Whatever happens, the input reads everything again afterwards.
struct ReadEverythingAgain {
    FileInput& input;
    ~ReadEverythingAgain() { input.skipContentsOf({}); }
};

// The next packet of the stream; false at the end or on any error.
bool readPacketOf(AVFormatContext* context, int streamIndex, AVPacket* packet) {
    for (;;) {
        if (av_read_frame(context, packet) < 0)
            return false;
        if (packet->stream_index == streamIndex)
            return true;
        av_packet_unref(packet);
    }
}

bool isEntry(const AVPacket& packet, const AVIndexEntry& entry) {
    const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    const bool discard = (packet.flags & AV_PKT_FLAG_DISCARD) != 0;
    return packet.pos == entry.pos && packet.dts == entry.timestamp && packet.size == entry.size &&
           key == ((entry.flags & AVINDEX_KEYFRAME) != 0) &&
           discard == ((entry.flags & AVINDEX_DISCARD_FRAME) != 0);
}

// A seek lands on or before the sample asked for (the demuxer seeks by presentation time,
// shifted by the composition offset); at most this many samples are read past it.
constexpr int maxSamplesBeforeTarget = 16;

// Seeks to the indexed sample and reads it; false unless it is exactly that sample.
bool readIndexedSample(AVFormatContext* context, int streamIndex, const AVIndexEntry& entry,
                       AVPacket* packet) {
    if (av_seek_frame(context, streamIndex, entry.timestamp,
                      AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    for (int skipped = 0; skipped <= maxSamplesBeforeTarget; ++skipped) {
        if (!readPacketOf(context, streamIndex, packet))
            return false;
        PacketUnref unref{packet};
        if (packet->dts == AV_NOPTS_VALUE || packet->dts > entry.timestamp)
            return false;
        if (packet->dts == entry.timestamp)
            return isEntry(*packet, entry);
    }
    return false;
}

// Where the track's samples lie, as few sorted byte ranges (the samples of a chunk lie end
// to end), and how many of them are key samples; none when an entry is unusable.
struct SampleBytes {
    std::vector<FileInput::ByteRange> ranges;
    size_t keys = 0;
};

std::optional<SampleBytes> sampleBytesOf(AVStream* stream, int count) {
    SampleBytes bytes;
    auto& ranges = bytes.ranges;
    bool sorted = true;
    auto add = [&](FileInput::ByteRange range) {
        if (!ranges.empty() && range.offset >= ranges.back().offset &&
            range.offset <= ranges.back().offset + ranges.back().size) {
            ranges.back().size =
                std::max(ranges.back().size, range.offset + range.size - ranges.back().offset);
            return;
        }
        sorted &= ranges.empty() || range.offset > ranges.back().offset;
        ranges.push_back(range);
    };
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (!entry || entry->pos < 0 || entry->size < 0 ||
            entry->pos > std::numeric_limits<int64_t>::max() - entry->size)
            return std::nullopt;
        if (entry->flags & AVINDEX_KEYFRAME)
            ++bytes.keys;
        add({entry->pos, entry->size});
    }
    if (!sorted) {
        // Stored out of file order: sort, then merge once more.
        std::vector<FileInput::ByteRange> unsorted = std::move(ranges);
        std::sort(unsorted.begin(), unsorted.end(),
                  [](const auto& a, const auto& b) { return a.offset < b.offset; });
        ranges.clear();
        for (const FileInput::ByteRange& range : unsorted)
            add(range);
    }
    ranges.shrink_to_fit();
    return bytes;
}

} // namespace

bool indexCoversTrack(const Asset& asset, const AssetTrack& track) {
    AVFormatContext* context = asset.formatContext();
    if (!asset.hasSampleIndex() || track.trackID < 0 ||
        track.trackID >= static_cast<int>(context->nb_streams))
        return false;
    const AVStream* stream = context->streams[track.trackID];
    const int count = avformat_index_get_entries_count(stream);
    // A fragmented file announces no samples in its header.
    return count > 0 && stream->nb_frames == count;
}

bool indexReachesPastEnd(const Asset& asset, const AssetTrack& track) {
    AVFormatContext* context = asset.formatContext();
    if (track.trackID < 0 || track.trackID >= static_cast<int>(context->nb_streams))
        return false;
    AVStream* stream = context->streams[track.trackID];
    const int64_t size = avio_size(context->pb);
    if (size < 0)
        return false;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && entry->pos >= 0 && entry->size >= 0 && entry->pos > size - entry->size)
            return true;
    }
    return false;
}

namespace {

std::optional<std::vector<StoredSample>> readIndexed(const Asset& asset, const AssetTrack& track,
                                                     const std::function<void()>& eachSample,
                                                     bool keysOnly) {
    if (!indexCoversTrack(asset, track))
        return std::nullopt;
    AVFormatContext* context = asset.formatContext();
    AVStream* stream = context->streams[track.trackID];
    // A parser would look at the contents that are not read; the asset's samples come
    // as stored, without one.
    if (av_stream_get_parser(stream) || !(context->flags & AVFMT_FLAG_NOPARSE))
        return std::nullopt;
    const int count = avformat_index_get_entries_count(stream);
    std::optional<SampleBytes> bytes = sampleBytesOf(stream, count);
    if (!bytes)
        return std::nullopt;
    // Copies: the demuxer could grow (and so move) its index while it reads; entries are
    // looked up afresh after each read, and a change of their number ends the path.
    const AVIndexEntry first = *avformat_index_get_entry(stream, 0);
    const AVIndexEntry last = *avformat_index_get_entry(stream, count - 1);

    discardAllStreamsBut(context, track.trackID);
    // Direct I/O: each sample is asked of the input as one read of its own bytes, so the
    // input can answer it without the disk. Nothing looks at sample contents here.
    ReadEverythingAgain restore{asset.input()};
    asset.input().skipContentsOf(std::move(bytes->ranges));
    context->pb->direct = 1;
    Packet packet = makePacket();
    // The last sample first: a file cut short, or samples the header does not describe,
    // send the caller to the full read before any time is spent.
    if (!readIndexedSample(context, track.trackID, last, packet.get()))
        return std::nullopt;
    if (readPacketOf(context, track.trackID, packet.get())) {
        av_packet_unref(packet.get());
        return std::nullopt;
    }

    if (av_seek_frame(context, track.trackID, first.timestamp,
                      AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD) < 0)
        return std::nullopt;
    std::vector<StoredSample> samples;
    samples.reserve(keysOnly ? bytes->keys : static_cast<size_t>(count));
    int next = 0;
    size_t keysRead = 0;
    for (;;) {
        eachSample();
        if (!readPacketOf(context, track.trackID, packet.get()))
            break;
        PacketUnref unref{packet.get()};
        if (next >= count || avformat_index_get_entries_count(stream) != count ||
            !isEntry(*packet, *avformat_index_get_entry(stream, next)))
            return std::nullopt;
        ++next;
        // A switch of sample description is listed too, key or not.
        std::vector<uint8_t> configuration = newConfigurationOf(*packet);
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (key || !keysOnly || !configuration.empty()) {
            samples.push_back({timeFromStream(packet->pts, stream->time_base),
                               timeFromStream(packet->dts, stream->time_base), key,
                               (packet->flags & AV_PKT_FLAG_DISCARD) != 0, packet->pos,
                               packet->size, std::move(configuration)});
            keysRead += key;
        }
    }
    if (next != count || keysRead != bytes->keys ||
        (!keysOnly && samples.size() != static_cast<size_t>(count)) ||
        avformat_index_get_entries_count(stream) != count)
        return std::nullopt;
    return samples;
}

} // namespace

std::optional<std::vector<StoredSample>>
readIndexedKeySamples(const Asset& asset, const AssetTrack& track,
                      const std::function<void()>& eachSample) {
    return readIndexed(asset, track, eachSample, true);
}

std::optional<std::vector<StoredSample>>
readIndexedSamples(const Asset& asset, const AssetTrack& track,
                   const std::function<void()>& eachSample) {
    return readIndexed(asset, track, eachSample, false);
}
