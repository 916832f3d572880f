// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/export_source.h"

#include "platform/media/input/clean_start_check.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

namespace {

int64_t shownAt(const AVPacket* packet) {
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

int64_t decodedAt(const AVPacket* packet) {
    return packet->dts != AV_NOPTS_VALUE ? packet->dts : shownAt(packet);
}

bool startsClean(const AVStream* stream, const AVPacket* packet) {
    return syncSampleStartsClean(*stream->codecpar,
                                 {packet->data, static_cast<size_t>(packet->size)});
}

AVMediaType avMediaType(MediaType type) {
    switch (type) {
    case MediaType::Video:
        return AVMEDIA_TYPE_VIDEO;
    case MediaType::Audio:
        return AVMEDIA_TYPE_AUDIO;
    case MediaType::Subtitle:
        return AVMEDIA_TYPE_SUBTITLE;
    case MediaType::Data:
        return AVMEDIA_TYPE_DATA;
    default:
        return AVMEDIA_TYPE_UNKNOWN;
    }
}

// Some sample descriptions leave what the muxer must write to the stream's own headers to
// the bitstream: an MPEG-4 Visual track's picture size, a VP9 track's pixel format (the
// muxer rebuilds 'vpcC' from the bit depth and chroma subsampling it implies, and without
// one writes an empty box that readers refuse).
bool lacksParameters(const AVCodecParameters& parameters) {
    if (parameters.codec_type == AVMEDIA_TYPE_VIDEO)
        return parameters.width <= 0 || parameters.height <= 0 ||
               (parameters.codec_id == AV_CODEC_ID_VP9 && parameters.format < 0);
    if (parameters.codec_type == AVMEDIA_TYPE_AUDIO)
        return parameters.sample_rate <= 0 || parameters.ch_layout.nb_channels <= 0;
    return false; // timed text and data: the sample description is all there is
}

} // namespace

bool needsPreroll(const AVCodecParameters& parameters) {
    if (parameters.codec_type != AVMEDIA_TYPE_AUDIO)
        return false;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    return descriptor == nullptr || (descriptor->props & AV_CODEC_PROP_LOSSLESS) == 0;
}

ExportSource::ExportSource(const std::filesystem::path& url, int trackID, MediaType mediaType)
    : ExportSource(url, std::vector<ExportSourceTrack>{{trackID, mediaType}}) {}

ExportSource::ExportSource(const std::filesystem::path& url,
                           const std::vector<ExportSourceTrack>& tracks)
    : m_url(url) {
    // Only the file itself is read; the "file:" prefix keeps a colon in its name from
    // naming a protocol.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        throw MediaError(url.filename().string(), AVERROR(ENOMEM));
    // Samples come out as stored, as an export copies them: no parser re-splits them
    // (and copies every one on the way).
    raw->flags |= AVFMT_FLAG_NOPARSE;
    const int status =
        avformat_open_input(&raw, ("file:" + url.string()).c_str(), nullptr, &options);
    av_dict_free(&options);
    m_context.reset(raw);
    checkAv(status, url.filename().string());
    for (unsigned i = 0; i < m_context->nb_streams; ++i)
        m_context->streams[i]->discard = AVDISCARD_ALL;
    bool incomplete = false;
    for (const ExportSourceTrack& wanted : tracks) {
        if (wanted.trackID < 0 || static_cast<unsigned>(wanted.trackID) >= m_context->nb_streams ||
            m_context->streams[wanted.trackID]->codecpar->codec_type !=
                avMediaType(wanted.mediaType))
            throw MediaError(url.filename().string() + ": the track to export is missing",
                             AVERROR_STREAM_NOT_FOUND);
        Track track;
        track.stream = m_context->streams[wanted.trackID];
        track.stream->discard = AVDISCARD_DEFAULT;
        incomplete = incomplete || lacksParameters(*track.stream->codecpar);
        m_tracks.push_back(std::move(track));
    }
    if (m_tracks.empty())
        throw MediaError(url.filename().string() + ": the track to export is missing",
                         AVERROR_STREAM_NOT_FOUND);
    // Reading a few packets tells what the sample description left out.
    if (incomplete)
        checkAv(avformat_find_stream_info(m_context.get(), nullptr), url.filename().string());
}

ExportSource::Track& ExportSource::track(int trackID) {
    for (Track& track : m_tracks)
        if (track.stream->index == trackID)
            return track;
    throw MediaError(m_url.filename().string() + ": the track to export is missing",
                     AVERROR_STREAM_NOT_FOUND);
}

const ExportSource::Track& ExportSource::track(int trackID) const {
    return const_cast<ExportSource*>(this)->track(trackID);
}

void ExportSource::dropQueued() {
    for (Track& track : m_tracks)
        while (!track.queued.empty()) {
            m_spare.push_back(std::move(track.queued.front()));
            track.queued.pop_front();
        }
    m_ended = false;
}

void ExportSource::seek(int64_t timestamp) {
    dropQueued();
    const int index = m_tracks.front().stream->index;
    if (av_seek_frame(m_context.get(), index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        seekToStart();
}

bool ExportSource::seekToSyncSampleShownBy(int64_t timestamp, AVPacket* first) {
    int64_t target = timestamp;
    // Each attempt seeks before the sync sample found last; a few reach any file's.
    for (int attempt = 0; attempt < 16; ++attempt) {
        seek(target);
        bool found = false;
        while (read(first)) {
            if ((first->flags & AV_PKT_FLAG_KEY) != 0 && shownAt(first) != AV_NOPTS_VALUE) {
                found = true;
                break;
            }
            av_packet_unref(first);
        }
        if (!found)
            return false;
        const int64_t pts = shownAt(first);
        if (pts <= timestamp)
            return true;
        const int64_t decoded = decodedAt(first);
        const int64_t earlier = std::min(pts, decoded) - 1;
        av_packet_unref(first);
        if (earlier >= target && target < timestamp)
            return false; // the track's first sync sample is shown after the time
        target = std::min(target - 1, earlier);
    }
    return false;
}

bool ExportSource::seekToCleanSyncSampleShownBy(int64_t timestamp, AVPacket* first) {
    if (!seekToSyncSampleShownBy(timestamp, first))
        return false;
    if (startsClean(stream(), first))
        return true;
    av_packet_unref(first);
    return scanForCleanSyncSampleShownBy(timestamp, first);
}

// A refresh's sync samples may come every second after one clean start, too many to seek
// back over one by one: the track is read from its start instead.
bool ExportSource::scanForCleanSyncSampleShownBy(int64_t timestamp, AVPacket* first) {
    seekToStart();
    std::optional<int64_t> clean;
    for (Packet packet = makePacket(); read(packet.get()); av_packet_unref(packet.get())) {
        // A sample shown by the time is decoded by then.
        if (decodedAt(packet.get()) > timestamp)
            break;
        const int64_t pts = shownAt(packet.get());
        if ((packet->flags & AV_PKT_FLAG_KEY) != 0 && pts != AV_NOPTS_VALUE && pts <= timestamp &&
            startsClean(stream(), packet.get()))
            clean = decodedAt(packet.get());
    }
    if (!clean)
        return false;
    seek(*clean);
    while (read(first)) {
        const int64_t dts = decodedAt(first);
        if (dts == *clean && (first->flags & AV_PKT_FLAG_KEY) != 0)
            return true;
        av_packet_unref(first);
        if (dts > *clean)
            return false;
    }
    return false;
}

void ExportSource::seekToStart() {
    dropQueued();
    // A seek moves the other tracks to the decode time of the sample it lands on, so the
    // track whose first sample comes first leads: every track then starts at its first
    // sample (audio before a late video track too).
    const Track* leader = &m_tracks.front();
    for (const Track& track : m_tracks) {
        const AVIndexEntry* first = avformat_index_get_entry(track.stream, 0);
        const AVIndexEntry* leading = avformat_index_get_entry(leader->stream, 0);
        if (first != nullptr && (leading == nullptr ||
                                 av_compare_ts(first->timestamp, track.stream->time_base,
                                               leading->timestamp, leader->stream->time_base) < 0))
            leader = &track;
    }
    // The demuxer subtracts the track's own offset from the time asked for: the lowest
    // value would wrap around to the end of the track. This one lies below any sample and
    // leaves room for that.
    constexpr int64_t beforeEverySample = std::numeric_limits<int64_t>::min() / 4;
    av_seek_frame(m_context.get(), leader->stream->index, beforeEverySample, AVSEEK_FLAG_BACKWARD);
}

void ExportSource::fill(Track& wanted, size_t count) {
    while (wanted.queued.size() < count && !m_ended) {
        Packet packet = m_spare.empty() ? makePacket() : std::move(m_spare.back());
        if (!m_spare.empty())
            m_spare.pop_back();
        av_packet_unref(packet.get());
        const int status = av_read_frame(m_context.get(), packet.get());
        if (status == AVERROR_EOF) {
            m_ended = true;
            m_spare.push_back(std::move(packet));
            return;
        }
        checkAv(status, m_url.filename().string());
        auto owner = std::find_if(m_tracks.begin(), m_tracks.end(), [&](const Track& track) {
            return track.stream->index == packet->stream_index;
        });
        if (owner == m_tracks.end() || !owner->wanted) {
            m_spare.push_back(std::move(packet));
            continue;
        }
        owner->lastPosition = std::max(owner->lastPosition, packet->pos);
        owner->queued.push_back(std::move(packet));
    }
}

const AVPacket* ExportSource::peek(int trackID) {
    Track& wanted = track(trackID);
    fill(wanted, 1);
    return wanted.queued.empty() ? nullptr : wanted.queued.front().get();
}

bool ExportSource::read(int trackID, AVPacket* packet) {
    Track& wanted = track(trackID);
    // One packet ahead, to learn the duration of one that has none.
    fill(wanted, 2);
    if (wanted.queued.empty())
        return false;
    av_packet_unref(packet);
    av_packet_move_ref(packet, wanted.queued.front().get());
    m_spare.push_back(std::move(wanted.queued.front()));
    wanted.queued.pop_front();
    if (packet->duration <= 0) {
        const AVPacket* ahead = wanted.queued.empty() ? nullptr : wanted.queued.front().get();
        if (ahead != nullptr && packet->dts != AV_NOPTS_VALUE && ahead->dts != AV_NOPTS_VALUE &&
            ahead->dts > packet->dts)
            packet->duration = ahead->dts - packet->dts;
        else
            packet->duration = wanted.lastDuration;
    }
    wanted.lastDuration = packet->duration;
    return true;
}

void ExportSource::release(int trackID) {
    Track& released = track(trackID);
    released.wanted = false;
    released.queued.clear();
    // The demuxer skips the data of discarded streams instead of reading it.
    released.stream->discard = AVDISCARD_ALL;
}

bool ExportSource::reachedLastIndexedSample(int trackID) const {
    const Track& read = track(trackID);
    const int entries = avformat_index_get_entries_count(read.stream);
    if (entries <= 0)
        return true;
    const AVIndexEntry* last = avformat_index_get_entry(read.stream, entries - 1);
    return last == nullptr || last->pos < 0 || read.lastPosition >= last->pos;
}
