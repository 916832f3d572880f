// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/types/format_description.h"

#include <deque>
#include <filesystem>
#include <vector>

// Whether decoding a packet of this codec needs the packet before it: transform codecs
// overlap each frame with the one before (an AAC frame decodes right only after its
// predecessor), lossless ones do not.
bool needsPreroll(const AVCodecParameters& parameters);

// One track of a file to read for an export: its stream index and media type.
struct ExportSourceTrack {
    int trackID = -1;
    MediaType mediaType = MediaType::Other;
};

// A source file opened read-only for one or more tracks of an export: only those streams
// are demuxed, and nothing is decoded to open it. Reading one track keeps the packets of
// the others, in order, until they are read, so one demuxer (one parse of a long file's
// sample tables) serves a clip's video and audio.
class ExportSource {
public:
    // Throws MediaError when the file cannot be opened or lacks one of the tracks.
    ExportSource(const std::filesystem::path& url, int trackID, MediaType mediaType);
    ExportSource(const std::filesystem::path& url, const std::vector<ExportSourceTrack>& tracks);

    AVFormatContext* context() const { return m_context.get(); }
    // The first track's stream, and any track's.
    AVStream* stream() const { return m_tracks.front().stream; }
    AVStream* stream(int trackID) const { return track(trackID).stream; }
    const std::filesystem::path& url() const { return m_url; }

    // Moves to the first track's last sync sample at or before `timestamp` (its time base),
    // and the other tracks to about that time. When the demuxer cannot seek there, reading
    // starts again from the start of the file.
    void seek(int64_t timestamp);
    // Moves every track to its first sample.
    void seekToStart();
    // Moves to the first track's last sync sample shown at or before `timestamp` and reads
    // it into `first`: the demuxer seeks by decode time, which may land on a sync sample
    // shown after it. False when the track has none shown by then.
    bool seekToSyncSampleShownBy(int64_t timestamp, AVPacket* first);
    // The same for the last such sync sample that decoding starts clean at: not a picture
    // that only begins an encoder's gradual refresh, after which the pictures come out
    // damaged, or not at all.
    bool seekToCleanSyncSampleShownBy(int64_t timestamp, AVPacket* first);
    // The next packet of the first track, or of the track given, or false at the end of
    // the file. A packet the file gives no duration (a fragmented file's) gets the time to
    // the next one of its track. Throws MediaError when the file cannot be read.
    bool read(AVPacket* packet) { return read(m_tracks.front().stream->index, packet); }
    bool read(int trackID, AVPacket* packet);
    // The packet that read would give next, without taking it; null at the end.
    const AVPacket* peek(int trackID);
    // The track is not read further: its packets are no longer kept.
    void release(int trackID);

    // Whether the packets read so far reached the last sample the demuxer's index lists for
    // the track. A file cut short ends before it; a track whose stated length runs a little
    // past its last sample (edit lists, a short last duration) does not. True when the
    // index lists nothing to compare with.
    bool reachedLastIndexedSample(int trackID) const;
    bool reachedLastIndexedSample() const {
        return reachedLastIndexedSample(m_tracks.front().stream->index);
    }

private:
    struct Track {
        AVStream* stream = nullptr;
        bool wanted = true;
        std::deque<Packet> queued; // read from the file, not yet handed out
        int64_t lastPosition = -1; // byte offset of the last packet read
        int64_t lastDuration = 0;
    };
    Track& track(int trackID);
    const Track& track(int trackID) const;
    // Packets read ahead belong to the old position.
    void dropQueued();
    // seekToCleanSyncSampleShownBy where the sync sample found begins a refresh.
    bool scanForCleanSyncSampleShownBy(int64_t timestamp, AVPacket* first);
    // Reads until the track has `count` packets queued or the file ends.
    void fill(Track& wanted, size_t count);

    std::filesystem::path m_url;
    InputFormatContext m_context;
    std::deque<Track> m_tracks;  // never moved once made: their queues are not copyable
    std::vector<Packet> m_spare; // packet structures for reuse: a long file has many
    bool m_ended = false;
};
