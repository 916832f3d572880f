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

} // namespace

const char* muxerName(MovieFileType type) {
    return type == MovieFileType::QuickTimeMovie ? "mov" : "mp4";
}

bool containerSupportsCodec(MovieFileType type, AVCodecID codec) {
    const AVOutputFormat* format = av_guess_format(muxerName(type), nullptr, nullptr);
    return format != nullptr && avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

MovieWriter::MovieWriter(const CreatedFile& output, MovieFileType type)
    : m_url(output.path()), m_file(output.descriptor()) {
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

AVStream* MovieWriter::addStream(const AVCodecParameters* parameters, AVRational timeBase) {
    AVStream* stream = avformat_new_stream(m_context.get(), nullptr);
    if (stream == nullptr)
        throw MediaError(outputFileContext, AVERROR(ENOMEM));
    checkAv(avcodec_parameters_copy(stream->codecpar, parameters), outputFileContext);
    stream->codecpar->codec_tag = copiedCodecTag(m_context->oformat, *parameters);
    stream->time_base = timeBase;
    return stream;
}

AVStream* MovieWriter::addEncodedStream(const AVCodecContext* encoder) {
    AVStream* stream = avformat_new_stream(m_context.get(), nullptr);
    if (stream == nullptr)
        throw MediaError(outputFileContext, AVERROR(ENOMEM));
    checkAv(avcodec_parameters_from_context(stream->codecpar, encoder), outputFileContext);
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
    checkAv(avformat_write_header(m_context.get(), nullptr), outputFileContext);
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
    const int status = av_write_frame(m_context.get(), packet);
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
    checkWrittenFile(m_url, written);
}
