#pragma once

#include "platform/media/av_handles.h"
#include "platform/media/format_description.h"

#include <filesystem>

// A source file opened read-only for one track of an export: only that stream is
// demuxed, and nothing is decoded to open it.
class ExportSource {
public:
    // Throws MediaError when the file cannot be opened or has no such track.
    ExportSource(const std::filesystem::path& url, int trackID, MediaType mediaType);

    AVFormatContext* context() const { return m_context.get(); }
    AVStream* stream() const { return m_stream; }
    const std::filesystem::path& url() const { return m_url; }

    // Moves to the last sync sample at or before `timestamp` (stream time base). When the
    // demuxer cannot seek, reading goes on from the start of the file.
    void seek(int64_t timestamp);
    // The next packet of the track, or false at the end of the file. A packet the file
    // gives no duration (a fragmented file's) gets the time to the next one. Throws
    // MediaError when the file cannot be read.
    bool read(AVPacket* packet);
    // Whether the packets read so far reached the last sample the demuxer's index lists for
    // the track. A file cut short ends before it; a track whose stated length runs a little
    // past its last sample (edit lists, a short last duration) does not. True when the
    // index lists nothing to compare with.
    bool reachedLastIndexedSample() const;

private:
    bool readStored(AVPacket* packet);

    std::filesystem::path m_url;
    InputFormatContext m_context;
    AVStream* m_stream = nullptr;
    int64_t m_lastPosition = -1; // byte offset of the last packet read
    Packet m_ahead;              // the packet after the one handed out, read to learn its time
    bool m_aheadRead = false;
    bool m_aheadValid = false;
    int64_t m_lastDuration = 0;
};
