// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/input/asset.h"

#include "platform/media/av/av_handles.h"
#include "platform/media/av/display_matrix.h"
#include "platform/media/av/format_description_reader.h"
#include "platform/media/av/stream_time.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

namespace fs = std::filesystem;

namespace {

struct Dictionary {
    AVDictionary* entries = nullptr;
    ~Dictionary() { av_dict_free(&entries); }
};

float frameRateOf(const AVStream& stream) {
    for (AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0)
            return static_cast<float>(av_q2d(rate));
    return 0;
}

// Where each video track of a fragmented QuickTime/MPEG-4 file stops being shown, in its
// time base; none for other tracks and files. Such a file's header lists no samples (the
// index comes from its fragments) and states no length per track: the demuxer gives the
// track the movie's, often the audio's, which may end before the last picture. The track's
// samples from its last key sample on say where its pictures end. Leaves every stream at
// its first sample, as a fresh demuxer has them.
std::vector<std::optional<int64_t>> fragmentedVideoEnds(AVFormatContext& context) {
    std::vector<std::optional<int64_t>> ends(context.nb_streams);
    if (std::strcmp(context.iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") != 0)
        return ends;
    bool sought = false;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        AVStream& stream = *context.streams[i];
        const int entries = avformat_index_get_entries_count(&stream);
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO || entries == 0 ||
            stream.nb_frames == entries || (stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        int last = entries - 1;
        while (last > 0 && (avformat_index_get_entry(&stream, last)->flags & AVINDEX_KEYFRAME) == 0)
            --last;
        sought = true;
        if (av_seek_frame(&context, static_cast<int>(i),
                          avformat_index_get_entry(&stream, last)->timestamp,
                          AVSEEK_FLAG_BACKWARD) < 0)
            continue;
        // The demuxer gives a fragment's last samples no duration: each lasts the track's
        // last step between decode times.
        const int64_t step = entries >= 2
                                 ? avformat_index_get_entry(&stream, entries - 1)->timestamp -
                                       avformat_index_get_entry(&stream, entries - 2)->timestamp
                                 : 0;
        Packet packet = makePacket();
        std::optional<int64_t> end;
        while (av_read_frame(&context, packet.get()) >= 0) {
            const PacketUnref unref{packet.get()};
            if (packet->stream_index != static_cast<int>(i) || packet->pts == AV_NOPTS_VALUE ||
                (packet->flags & AV_PKT_FLAG_DISCARD) != 0)
                continue;
            const int64_t shownUntil =
                packet->pts + (packet->duration > 0 ? packet->duration : step);
            end = std::max(end.value_or(shownUntil), shownUntil);
        }
        ends[i] = end;
    }
    // Before the earliest first sample: the demuxer places every other stream at its sample
    // at or before that one's time, or at its first when it has none before.
    std::optional<unsigned> earliest;
    for (unsigned i = 0; sought && i < context.nb_streams; ++i) {
        if (avformat_index_get_entries_count(context.streams[i]) == 0)
            continue;
        if (!earliest ||
            av_compare_ts(avformat_index_get_entry(context.streams[i], 0)->timestamp,
                          context.streams[i]->time_base,
                          avformat_index_get_entry(context.streams[*earliest], 0)->timestamp,
                          context.streams[*earliest]->time_base) < 0)
            earliest = i;
    }
    if (earliest)
        av_seek_frame(&context, static_cast<int>(*earliest), INT64_MIN / 2, AVSEEK_FLAG_BACKWARD);
    return ends;
}

// The first presented time and the presented duration, as the demuxer worked them out
// from the edit list (or from the samples when there is none); `shownEnd`, where the
// samples of a fragmented track were found to end, stands for its stated length.
CMTimeRange timeRangeOf(const AVFormatContext& context, const AVStream& stream,
                        std::optional<int64_t> shownEnd) {
    int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    if (shownEnd && *shownEnd > start)
        return CMTimeRange::make(timeFromStream(start, stream.time_base),
                                 timeFromStream(*shownEnd - start, stream.time_base));
    int64_t duration = stream.duration;
    if (duration == AV_NOPTS_VALUE && context.duration != AV_NOPTS_VALUE)
        duration = av_rescale_q(context.duration, AVRational{1, AV_TIME_BASE}, stream.time_base);
    if (duration == AV_NOPTS_VALUE || duration < 0)
        duration = 0;
    return CMTimeRange::make(timeFromStream(start, stream.time_base),
                             timeFromStream(duration, stream.time_base));
}

AssetTrack trackOf(const fs::path& url, const AVFormatContext& context, const AVStream& stream,
                   MediaType type, std::optional<int64_t> shownEnd = std::nullopt) {
    AssetTrack track;
    track.url = url;
    track.trackID = stream.index;
    track.mediaType = type;
    track.timeBase = timeBaseOf(stream.time_base);
    track.timeRange = timeRangeOf(context, stream, shownEnd);
    if (type == MediaType::Video) {
        track.naturalSize = {static_cast<double>(stream.codecpar->width),
                             static_cast<double>(stream.codecpar->height)};
        const std::optional<DisplayMatrix> matrix = streamDisplayMatrix(&stream);
        track.preferredTransform =
            matrix ? transformFromDisplayMatrix(*matrix) : CGAffineTransform::identity();
        track.nominalFrameRate = frameRateOf(stream);
    }
    track.formatDescriptions.push_back(makeFormatDescription(
        *stream.codecpar, stream.sample_aspect_ratio.num, stream.sample_aspect_ratio.den));
    return track;
}

// With the allocation bound, a header that asks for a table larger than any real file
// has fails here; the words for running out of memory would send the reader astray.
void checkOpened(int status) {
    if (status == AVERROR(ENOMEM))
        throw MediaError("The file is damaged: its header asks for more memory than any video "
                         "needs.");
    checkAv(status, "");
}

} // namespace

Asset::Asset(fs::path url, std::unique_ptr<FileInput> input, InputFormatContext context)
    : m_url(std::move(url)), m_input(std::move(input)), m_context(std::move(context)) {
    const std::vector<std::optional<int64_t>> shownEnds = fragmentedVideoEnds(*m_context);
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream& stream = *m_context->streams[i];
        switch (stream.codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            // Cover art is stored as a one-picture video stream; it is not a video track.
            if (!(stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
                m_videoTracks.push_back(
                    trackOf(m_url, *m_context, stream, MediaType::Video, shownEnds[i]));
            break;
        case AVMEDIA_TYPE_AUDIO:
            m_audioTracks.push_back(trackOf(m_url, *m_context, stream, MediaType::Audio));
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            if (stream.codecpar->codec_id == AV_CODEC_ID_MOV_TEXT)
                m_sideTracks.push_back(trackOf(m_url, *m_context, stream, MediaType::Subtitle));
            break;
        case AVMEDIA_TYPE_DATA:
            if (stream.codecpar->codec_tag == MKTAG('g', 'p', 'm', 'd'))
                m_sideTracks.push_back(trackOf(m_url, *m_context, stream, MediaType::Data));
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
    // Without filling in, the library never learns a first timestamp while it probes, and
    // would read 50 packets of every stream waiting for one: megabytes of sample data that
    // tell it nothing the header does not.
    av_dict_set(&options.entries, "max_ts_probe", "1", 0);
    // Frees the context itself when it fails.
    int status = avformat_open_input(&raw, url.c_str(), nullptr, &options.entries);
    InputFormatContext context(raw);
    checkOpened(status);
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
    checkOpened(status);
    return Asset(url, std::move(input), std::move(context));
}

bool Asset::hasSampleIndex() const {
    return std::strcmp(m_context->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}
