#include "platform/media/asset.h"

#include "platform/media/format_description_reader.h"
#include "platform/media/stream_time.h"

#include <cstring>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/mathematics.h>
}

namespace fs = std::filesystem;

namespace {

struct Dictionary {
    AVDictionary* entries = nullptr;
    ~Dictionary() { av_dict_free(&entries); }
};

// The display matrix holds a, b, c, d, tx, ty as 16.16 fixed point, laid out as in a
// movie's track header.
CGAffineTransform transformOf(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return CGAffineTransform::identity();
    int32_t matrix[9];
    std::memcpy(matrix, data, sizeof matrix);
    auto fixed = [](int32_t value) { return value / 65536.0; };
    return {fixed(matrix[0]), fixed(matrix[1]), fixed(matrix[3]),
            fixed(matrix[4]), fixed(matrix[6]), fixed(matrix[7])};
}

float frameRateOf(const AVStream& stream) {
    for (AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0)
            return static_cast<float>(av_q2d(rate));
    return 0;
}

// The first presented time and the presented duration, as the demuxer worked them out
// from the edit list (or from the samples when there is none).
CMTimeRange timeRangeOf(const AVFormatContext& context, const AVStream& stream) {
    int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    int64_t duration = stream.duration;
    if (duration == AV_NOPTS_VALUE && context.duration != AV_NOPTS_VALUE)
        duration = av_rescale_q(context.duration, AVRational{1, AV_TIME_BASE}, stream.time_base);
    if (duration == AV_NOPTS_VALUE || duration < 0)
        duration = 0;
    return CMTimeRange::make(timeFromStream(start, stream.time_base),
                             timeFromStream(duration, stream.time_base));
}

AssetTrack trackOf(const fs::path& url, const AVFormatContext& context, const AVStream& stream,
                   MediaType type) {
    AssetTrack track;
    track.url = url;
    track.trackID = stream.index;
    track.mediaType = type;
    track.timeBase = stream.time_base;
    track.timeRange = timeRangeOf(context, stream);
    if (type == MediaType::Video) {
        track.naturalSize = {static_cast<double>(stream.codecpar->width),
                             static_cast<double>(stream.codecpar->height)};
        track.preferredTransform = transformOf(stream);
        track.nominalFrameRate = frameRateOf(stream);
    }
    track.formatDescriptions.push_back(makeFormatDescription(*stream.codecpar));
    return track;
}

} // namespace

Asset::Asset(fs::path url, std::unique_ptr<FileInput> input, InputFormatContext context)
    : m_url(std::move(url)), m_input(std::move(input)), m_context(std::move(context)) {
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream& stream = *m_context->streams[i];
        switch (stream.codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            // Cover art is stored as a one-picture video stream; it is not a video track.
            if (!(stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
                m_videoTracks.push_back(trackOf(m_url, *m_context, stream, MediaType::Video));
            break;
        case AVMEDIA_TYPE_AUDIO:
            m_audioTracks.push_back(trackOf(m_url, *m_context, stream, MediaType::Audio));
            break;
        default:
            break;
        }
    }
}

// The caller knows which file it opens and shows its name with the error.
Asset Asset::open(const fs::path& url) {
    auto input = std::make_unique<FileInput>(url);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        throw MediaError(AVERROR(ENOMEM));
    raw->pb = input->context();
    // Samples come out as stored: no parser re-splits them or marks keyframes from their
    // contents, so the key flags are the file's own sync-sample marks.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    // Nothing but this file may be read: no other files or addresses a crafted file
    // might point at.
    Dictionary options;
    av_dict_set(&options.entries, "protocol_whitelist", "file", 0);
    // Frees the context itself when it fails.
    int status = avformat_open_input(&raw, url.c_str(), nullptr, &options.entries);
    InputFormatContext context(raw);
    checkAv(status, "");
    // One decoding thread per stream is plenty for the few pictures probed here, and
    // saves starting a pool of threads for each file opened.
    std::vector<Dictionary> streamOptions(context->nb_streams);
    std::vector<AVDictionary*> perStream(context->nb_streams);
    for (size_t i = 0; i < perStream.size(); ++i) {
        av_dict_set(&streamOptions[i].entries, "threads", "1", 0);
        perStream[i] = streamOptions[i].entries;
    }
    status = avformat_find_stream_info(context.get(), perStream.data());
    for (size_t i = 0; i < perStream.size(); ++i)
        streamOptions[i].entries = perStream[i];
    checkAv(status, "");
    return Asset(url, std::move(input), std::move(context));
}

bool Asset::hasSampleIndex() const {
    return std::strcmp(m_context->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}
