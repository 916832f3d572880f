#include "platform/media/keyframe_index.h"

#include "platform/media/stream_time.h"

namespace {

struct PacketUnref {
    AVPacket* packet;
    ~PacketUnref() { av_packet_unref(packet); }
};

// The next packet of the stream after a seek; none at the end or on any error.
bool readPacketOf(AVFormatContext* context, int streamIndex, AVPacket* packet) {
    for (;;) {
        if (av_read_frame(context, packet) < 0)
            return false;
        if (packet->stream_index == streamIndex)
            return true;
        av_packet_unref(packet);
    }
}

// A seek lands on or before the sample asked for (the demuxer seeks by presentation time
// and shifts by the composition offset); at most this many samples are read past it.
constexpr int maxSamplesBeforeTarget = 16;

// Reads the indexed sample on its own; none unless it is exactly that sample.
std::optional<StoredSample> readIndexedSample(AVFormatContext* context, const AVStream& stream,
                                              const AVIndexEntry& entry, AVPacket* packet) {
    if (av_seek_frame(context, stream.index, entry.timestamp,
                      AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD) < 0)
        return std::nullopt;
    for (int skipped = 0;; ++skipped) {
        if (!readPacketOf(context, stream.index, packet))
            return std::nullopt;
        PacketUnref unref{packet};
        if (packet->dts == AV_NOPTS_VALUE || packet->dts > entry.timestamp ||
            skipped > maxSamplesBeforeTarget)
            return std::nullopt;
        if (packet->dts < entry.timestamp)
            continue;
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        const bool discard = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
        if (packet->pos != entry.pos || packet->size != entry.size ||
            key != ((entry.flags & AVINDEX_KEYFRAME) != 0) ||
            discard != ((entry.flags & AVINDEX_DISCARD_FRAME) != 0))
            return std::nullopt;
        return StoredSample{timeFromStream(packet->pts, stream.time_base),
                            timeFromStream(packet->dts, stream.time_base), key, discard,
                            packet->pos};
    }
}

} // namespace

std::optional<std::vector<StoredSample>>
readIndexedKeySamples(const Asset& asset, const AssetTrack& track,
                      const std::function<void()>& eachSample) {
    AVFormatContext* context = asset.formatContext();
    if (!asset.hasSampleIndex() || track.trackID < 0 ||
        track.trackID >= static_cast<int>(context->nb_streams))
        return std::nullopt;
    AVStream* stream = context->streams[track.trackID];
    const int count = avformat_index_get_entries_count(stream);
    // A fragmented file announces no samples in its header and indexes its fragments
    // only as they are read: the index does not cover the track.
    if (count <= 0 || stream->nb_frames != count)
        return std::nullopt;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard =
            static_cast<int>(i) == track.trackID ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    Packet packet = makePacket();
    std::vector<StoredSample> samples;
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (!entry)
            return std::nullopt;
        // Lead-in samples before the edit list's start are marked discard: never keys.
        if (!(entry->flags & AVINDEX_KEYFRAME) || (entry->flags & AVINDEX_DISCARD_FRAME))
            continue;
        eachSample();
        std::optional<StoredSample> sample =
            readIndexedSample(context, *stream, *entry, packet.get());
        if (!sample)
            return std::nullopt;
        samples.push_back(*sample);
    }

    // The last indexed sample must be readable in full and be the track's last: a file
    // cut short, or samples the header does not describe, send the caller to a full read.
    const AVIndexEntry* last = avformat_index_get_entry(stream, count - 1);
    if (!last || !readIndexedSample(context, *stream, *last, packet.get()))
        return std::nullopt;
    if (readPacketOf(context, track.trackID, packet.get())) {
        av_packet_unref(packet.get());
        return std::nullopt;
    }
    if (avformat_index_get_entries_count(stream) != count)
        return std::nullopt;
    return samples;
}
