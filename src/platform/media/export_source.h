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
    // The next packet of the track, or false at the end of the file. Throws MediaError
    // when the file cannot be read.
    bool read(AVPacket* packet);

private:
    std::filesystem::path m_url;
    InputFormatContext m_context;
    AVStream* m_stream = nullptr;
};
