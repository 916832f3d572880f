// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/movie_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/display.h>
}

namespace {

// Fewer, larger writes than the library's default of 32 KiB.
constexpr int outputBufferSize = 256 * 1024;

// The sample description tag a copied stream is written with. The source's own tag when
// this container knows it for the same codec, since for some codecs it names the format
// (ProRes 'apco' to 'ap4h' share one codec id, and the muxer's default is 'apch'); none
// when it names another container's box, so the muxer chooses. HEVC is always 'hvc1'
// (parameter sets in the sample description): the muxer's default 'hev1' is the one many
// players refuse.
unsigned copiedCodecTag(const AVOutputFormat* format, const AVCodecParameters& parameters) {
    if (parameters.codec_id == AV_CODEC_ID_HEVC)
        return MKTAG('h', 'v', 'c', '1');
    const unsigned tag = parameters.codec_tag;
    if (tag != 0 && format->codec_tag != nullptr &&
        av_codec_get_id(format->codec_tag, tag) == parameters.codec_id)
        return tag;
    return 0;
}

// Whether the muxer, left to itself, would replace a tag we keep: for these codecs it
// works one out from the codec parameters (a DV flavour from the picture size, DNxHR
// from a profile the demuxer does not read without decoding) unless compliance is relaxed.
bool muxerRetags(AVCodecID codec) {
    return codec == AV_CODEC_ID_DVVIDEO || codec == AV_CODEC_ID_DNXHD ||
           codec == AV_CODEC_ID_RAWVIDEO || codec == AV_CODEC_ID_H263 ||
           codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_MPEG2VIDEO ||
           av_get_bits_per_sample(codec) > 0;
}

// Stream side data the muxer writes as boxes of the sample description.
constexpr AVPacketSideDataType keptSideData[] = {AV_PKT_DATA_MASTERING_DISPLAY_METADATA,
                                                 AV_PKT_DATA_CONTENT_LIGHT_LEVEL};

// Metadata keys not copied into the new file: the source's file type and brands, the
// program that wrote the source, and a timecode, from which the muxer would make a track.
bool keptMovieKey(const char* key) {
    for (const char* own :
         {"major_brand", "minor_version", "compatible_brands", "encoder", "timecode"})
        if (std::strcmp(key, own) == 0)
            return false;
    return true;
}

} // namespace

const char* muxerName(MovieFileType type) {
    return type == MovieFileType::QuickTimeMovie ? "mov" : "mp4";
}

bool containerSupportsCodec(MovieFileType type, AVCodecID codec) {
    // The QuickTime muxer knows these codecs' tags (it reads them) but writes them only into
    // MPEG-4 files, refusing the header with a bare "Invalid argument".
    if (type == MovieFileType::QuickTimeMovie)
        for (AVCodecID mpeg4Only : {AV_CODEC_ID_VP9, AV_CODEC_ID_AV1, AV_CODEC_ID_OPUS,
                                    AV_CODEC_ID_FLAC, AV_CODEC_ID_TRUEHD})
            if (codec == mpeg4Only)
                return false;
    const AVOutputFormat* format = av_guess_format(muxerName(type), nullptr, nullptr);
    return format != nullptr && avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

MovieWriter::MovieWriter(const CreatedFile& output, MovieFileType type)
    : m_url(output.path()), m_file(output.descriptor()),
      m_quickTime(type == MovieFileType::QuickTimeMovie) {
    AVFormatContext* raw = nullptr;
    checkAv(avformat_alloc_output_context2(&raw, nullptr, muxerName(type), m_url.c_str()),
            outputFileContext);
    m_context.reset(raw);
}

MovieWriter::~MovieWriter() {
    // The I/O context is ours, not the format context's to close.
    if (m_context)
        m_context->pb = nullptr;
}

void MovieWriter::OutputDeleter::operator()(AVIOContext* context) const {
    av_freep(&context->buffer);
    avio_context_free(&context);
}

int MovieWriter::writeOut(void* opaque, uint8_t* data, int size) {
    const int fd = *static_cast<const int*>(opaque);
    // The library takes any return as all written: write until it is.
    for (int written = 0; written < size;) {
        const ssize_t count = ::write(fd, data + written, static_cast<size_t>(size - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        written += static_cast<int>(count);
    }
    return size;
}

int64_t MovieWriter::seekOut(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<const int*>(opaque);
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

AVStream* MovieWriter::addStream(const AVStream* source) {
    AVStream* stream = avformat_new_stream(m_context.get(), nullptr);
    if (stream == nullptr)
        throw MediaError(outputFileContext, AVERROR(ENOMEM));
    const AVCodecParameters& parameters = *source->codecpar;
    checkAv(avcodec_parameters_copy(stream->codecpar, &parameters), outputFileContext);
    stream->codecpar->codec_tag = copiedCodecTag(m_context->oformat, parameters);
    // Only QuickTime names flavours by tag; an MPEG-4 file's muxer keeps its strict checks.
    if (m_quickTime && stream->codecpar->codec_tag != 0 && muxerRetags(parameters.codec_id))
        m_context->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    // FFmpeg 5.1 writes FLAC into MPEG-4 ('fLaC' with its 'dfLa' box, as the published
    // mapping has it) only when told experimental features are welcome.
    if (!m_quickTime && parameters.codec_id == AV_CODEC_ID_FLAC)
        m_context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    stream->time_base = source->time_base;
    // The container's pixel aspect ('pasp') is what players of the source show; the codec
    // parameters have only the bitstream's, if any. The muxer writes 'pasp' from the latter.
    AVRational aspect = source->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0)
        aspect = parameters.sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0) {
        stream->sample_aspect_ratio = aspect;
        stream->codecpar->sample_aspect_ratio = aspect;
    }
    // The track's language and handler name (how players list a second audio track), and
    // whatever else it says of itself, less the timecode the muxer would make a track from
    // and the program that wrote it.
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(source->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
        if (std::strcmp(entry->key, "timecode") != 0 && std::strcmp(entry->key, "encoder") != 0)
            checkAv(av_dict_set(&stream->metadata, entry->key, entry->value, 0), outputFileContext);
    for (AVPacketSideDataType type : keptSideData) {
        size_t size = 0;
        const uint8_t* data = av_stream_get_side_data(source, type, &size);
        if (data == nullptr || size == 0)
            continue;
        uint8_t* copy = av_stream_new_side_data(stream, type, size);
        if (copy == nullptr)
            throw MediaError(outputFileContext, AVERROR(ENOMEM));
        std::memcpy(copy, data, size);
    }
    return stream;
}

void MovieWriter::keepMovieMetadata(const AVDictionary* source) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(source, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        if (!keptMovieKey(entry->key))
            continue;
        checkAv(av_dict_set(&m_context->metadata, entry->key, entry->value, 0), outputFileContext);
        m_keyedMetadata = m_keyedMetadata || std::strchr(entry->key, '.') != nullptr;
    }
}

AVStream* MovieWriter::addEncodedStream(const AVCodecContext* encoder) {
    AVStream* stream = avformat_new_stream(m_context.get(), nullptr);
    if (stream == nullptr)
        throw MediaError(outputFileContext, AVERROR(ENOMEM));
    checkAv(avcodec_parameters_from_context(stream->codecpar, encoder), outputFileContext);
    if (encoder->codec_id == AV_CODEC_ID_HEVC)
        stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    stream->time_base = encoder->time_base;
    return stream;
}

void MovieWriter::setDisplayMatrix(AVStream* stream, const DisplayMatrix& matrix) {
    uint8_t* data =
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(DisplayMatrix));
    if (data == nullptr)
        throw MediaError(outputFileContext, AVERROR(ENOMEM));
    std::memcpy(data, matrix.data(), sizeof matrix);
}

void MovieWriter::setTimecode(AVStream* video, const std::string& timecode, AVRational rate) {
    checkAv(av_dict_set(&video->metadata, "timecode", timecode.c_str(), 0), outputFileContext);
    // The muxer counts the timecode's frames at the stream's stated rate.
    video->avg_frame_rate = rate;
    m_added.timecode = true;
}

void MovieWriter::setChapters(const std::vector<MovieChapter>& chapters) {
    for (const MovieChapter& chapter : chapters) {
        AVChapter** grown = static_cast<AVChapter**>(
            av_realloc_array(m_context->chapters, m_context->nb_chapters + 1, sizeof(AVChapter*)));
        if (grown == nullptr)
            throw MediaError(outputFileContext, AVERROR(ENOMEM));
        m_context->chapters = grown;
        auto* made = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (made == nullptr)
            throw MediaError(outputFileContext, AVERROR(ENOMEM));
        // Owned by the format context from here: freed with it.
        m_context->chapters[m_context->nb_chapters++] = made;
        made->id = m_context->nb_chapters;
        made->time_base = chapter.timeBase;
        made->start = chapter.start;
        made->end = chapter.end;
        if (!chapter.title.empty())
            checkAv(av_dict_set(&made->metadata, "title", chapter.title.c_str(), 0),
                    outputFileContext);
    }
    m_added.chapters.insert(m_added.chapters.end(), chapters.begin(), chapters.end());
}

void MovieWriter::open() {
    auto* buffer = static_cast<unsigned char*>(av_malloc(outputBufferSize));
    AVIOContext* output = buffer ? avio_alloc_context(buffer, outputBufferSize, 1, &m_file, nullptr,
                                                      &MovieWriter::writeOut, &MovieWriter::seekOut)
                                 : nullptr;
    if (output == nullptr) {
        av_free(buffer);
        throw MediaError(outputFileContext, AVERROR(ENOMEM));
    }
    m_output.reset(output);
    m_context->pb = output;
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The library would hand our I/O context each packet as it comes (one system call a
    // sample: over half a million for a 2-hour file); the buffer is for gathering them.
    m_context->flush_packets = 0;
    AVDictionary* options = nullptr;
    // Reverse-DNS keys survive only as QuickTime metadata keys ('mdta'); without them the
    // classic user-data strings are what most readers of either container look for.
    if (m_keyedMetadata)
        av_dict_set(&options, "movflags", "+use_metadata_tags", 0);
    const int status = avformat_write_header(m_context.get(), &options);
    av_dict_free(&options);
    checkAv(status, outputFileContext);
    // In the time bases the muxer settled on, which packets are written in.
    m_written.clear();
    for (unsigned i = 0; i < m_context->nb_streams; ++i)
        m_written.emplace_back(m_context->streams[i]->time_base);
}

void MovieWriter::tally(const AVPacket* packet) {
    if (packet->stream_index < 0 || static_cast<size_t>(packet->stream_index) >= m_written.size())
        return; // the muxer refuses it
    m_written[static_cast<size_t>(packet->stream_index)].add(
        packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, packet->dts);
}

void MovieWriter::write(AVPacket* packet) {
    std::lock_guard lock(m_mutex);
    tally(packet);
    checkAv(av_interleaved_write_frame(m_context.get(), packet), outputFileContext);
}

void MovieWriter::writeInOrder(AVPacket* packet) {
    std::lock_guard lock(m_mutex);
    tally(packet);
    // A sample larger than the buffer goes to the file straight from the packet, after
    // what the buffer holds: gathering megabyte pictures first would copy every byte once
    // more (a tenth of a copy's time). Smaller ones, and the index, are still gathered.
    m_output->direct = packet->size >= outputBufferSize ? 1 : 0;
    const int status = av_write_frame(m_context.get(), packet);
    m_output->direct = 0;
    av_packet_unref(packet);
    checkAv(status, outputFileContext);
}

void MovieWriter::finish() {
    std::lock_guard lock(m_mutex);
    checkAv(av_write_trailer(m_context.get()), outputFileContext);
    avio_flush(m_output.get());
    checkAv(m_output->error, outputFileContext);
    std::vector<SampleTally> written;
    for (const SampleCounter& track : m_written)
        written.push_back(track.tally());
    checkWrittenFile(m_url, written, m_added);
}
