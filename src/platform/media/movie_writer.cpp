#include "platform/media/movie_writer.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/display.h>
}

namespace fs = std::filesystem;

const char* muxerName(MovieFileType type) {
    return type == MovieFileType::QuickTimeMovie ? "mov" : "mp4";
}

bool containerSupportsCodec(MovieFileType type, AVCodecID codec) {
    const AVOutputFormat* format = av_guess_format(muxerName(type), nullptr, nullptr);
    return format != nullptr && avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

DisplayMatrix displayMatrixFromTransform(const CGAffineTransform& t) {
    auto fixed16 = [](double value) { return static_cast<int32_t>(std::lround(value * 65536.0)); };
    return {fixed16(t.a),  fixed16(t.b),  0,      fixed16(t.c), fixed16(t.d), 0,
            fixed16(t.tx), fixed16(t.ty), 1 << 30};
}

CGAffineTransform transformFromDisplayMatrix(const DisplayMatrix& m) {
    auto real = [](int32_t value) { return value / 65536.0; };
    return {real(m[0]), real(m[1]), real(m[3]), real(m[4]), real(m[6]), real(m[7])};
}

std::optional<DisplayMatrix> streamDisplayMatrix(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data == nullptr || size < sizeof(DisplayMatrix))
        return std::nullopt;
    DisplayMatrix matrix;
    std::memcpy(matrix.data(), data, sizeof matrix);
    return matrix;
}

namespace {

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

MovieWriter::MovieWriter(fs::path url, MovieFileType type) : m_url(std::move(url)) {
    AVFormatContext* raw = nullptr;
    checkAv(avformat_alloc_output_context2(&raw, nullptr, muxerName(type), m_url.c_str()),
            m_url.string());
    m_context.reset(raw);
}

AVStream* MovieWriter::addStream(const AVCodecParameters* parameters, AVRational timeBase) {
    AVStream* stream = avformat_new_stream(m_context.get(), nullptr);
    if (stream == nullptr)
        throw MediaError(m_url.string(), AVERROR(ENOMEM));
    checkAv(avcodec_parameters_copy(stream->codecpar, parameters), m_url.string());
    stream->codecpar->codec_tag = copiedCodecTag(m_context->oformat, *parameters);
    stream->time_base = timeBase;
    return stream;
}

AVStream* MovieWriter::addEncodedStream(const AVCodecContext* encoder) {
    AVStream* stream = avformat_new_stream(m_context.get(), nullptr);
    if (stream == nullptr)
        throw MediaError(m_url.string(), AVERROR(ENOMEM));
    checkAv(avcodec_parameters_from_context(stream->codecpar, encoder), m_url.string());
    stream->time_base = encoder->time_base;
    return stream;
}

void MovieWriter::setDisplayMatrix(AVStream* stream, const DisplayMatrix& matrix) {
    uint8_t* data =
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(DisplayMatrix));
    if (data == nullptr)
        throw MediaError(m_url.string(), AVERROR(ENOMEM));
    std::memcpy(data, matrix.data(), sizeof matrix);
}

void MovieWriter::open() {
    // The staged name is fresh, but never write over a file that is there after all.
    if (fs::exists(m_url))
        throw MediaError(m_url.string(), AVERROR(EEXIST));
    checkAv(avio_open(&m_context->pb, ("file:" + m_url.string()).c_str(), AVIO_FLAG_WRITE),
            m_url.string());
    checkAv(avformat_write_header(m_context.get(), nullptr), m_url.string());
}

void MovieWriter::write(AVPacket* packet) {
    std::lock_guard lock(m_mutex);
    checkAv(av_interleaved_write_frame(m_context.get(), packet), m_url.string());
}

void MovieWriter::finish() {
    std::lock_guard lock(m_mutex);
    checkAv(av_write_trailer(m_context.get()), m_url.string());
    checkAv(avio_closep(&m_context->pb), m_url.string());
}
