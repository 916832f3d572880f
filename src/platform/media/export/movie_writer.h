// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/av/display_matrix.h"
#include "platform/media/export/created_file.h"
#include "platform/media/export/written_file_check.h"
#include "platform/media/types/geometry.h"
#include "platform/media/types/movie_file_type.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The muxer's short name for a file type ("mov", "mp4").
const char* muxerName(MovieFileType type);
// Whether that container can hold the codec.
bool containerSupportsCodec(MovieFileType type, AVCodecID codec);
// The same for a codec as a format description names it.
inline bool containerSupportsCodec(MovieFileType type, int codecId) {
    return containerSupportsCodec(type, static_cast<AVCodecID>(codecId));
}

// One new movie file being written into a file this run created. Streams are added first,
// then the header is written; packets may come from several threads. The writer never
// opens or closes the file itself: its creator does both.
class MovieWriter {
public:
    MovieWriter(const CreatedFile& output, MovieFileType type);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // A stream whose samples are copied from `source`: its codec parameters, sample
    // description tag, language and handler name, pixel aspect and mastering display and
    // light level data. HEVC is
    // tagged 'hvc1' (parameter sets in the sample description), which is what players of
    // MPEG-4 files expect.
    AVStream* addStream(const AVStream* source);
    // A stream for what this encoder makes, in the encoder's time base; HEVC tagged 'hvc1'
    // as above.
    AVStream* addEncodedStream(const AVCodecContext* encoder);
    // Writes the matrix into the track header.
    void setDisplayMatrix(AVStream* stream, const DisplayMatrix& matrix);
    // Gives the video stream a timecode track: the muxer writes one 'tmcd' sample, the
    // timecode of the stream's first picture, at `rate` frames a second. Call before open().
    void setTimecode(AVStream* video, const std::string& timecode, AVRational rate);
    // The movie's chapters, in order: the muxer writes them as a chapter track (and, into an
    // MPEG-4 file, a 'chpl' list as well). Call before open().
    void setChapters(const std::vector<MovieChapter>& chapters);

    // The movie's metadata (creation time, title, location, camera make and model...) is
    // taken from this source's, less what names the source file's own container or would
    // make the muxer add a track. Call before open().
    void keepMovieMetadata(const AVDictionary* source);

    // Writes the header; stream time bases may change here.
    void open();
    // Takes the packet's data; timestamps in its stream's time base.
    void write(AVPacket* packet);
    // The same for a caller that hands every packet over in decode-time order, across all
    // streams: the muxer writes it at once, without queueing it to interleave.
    void writeInOrder(AVPacket* packet);
    // Writes the index and hands every byte to the file; complete once its creator has
    // closed it. Then reads the file back and throws WrittenFileMismatch unless each track
    // holds the samples handed over, with their presentation times and durations.
    void finish();

    AVFormatContext* context() const { return m_context.get(); }
    const std::filesystem::path& url() const { return m_url; }

private:
    struct OutputDeleter {
        void operator()(AVIOContext* context) const;
    };
    static int writeOut(void* opaque, uint8_t* data, int size);
    static int64_t seekOut(void* opaque, int64_t offset, int whence);
    void tally(const AVPacket* packet);

    std::filesystem::path m_url;
    int m_file;
    bool m_quickTime;
    OutputFormatContext m_context;
    std::unique_ptr<AVIOContext, OutputDeleter> m_output;
    std::mutex m_mutex;
    std::vector<SampleCounter> m_written; // per stream
    MuxerAddedTracks m_added;             // what the muxer writes besides the streams
    bool m_keyedMetadata = false;         // some keys are reverse-DNS ("com.apple...")
};
