// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/range_markers.h"

#include "platform/media/av/stream_time.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/timecode.h>
}

namespace {

// Carries a source's timecode and chapters over to a copied range. The timecode is read from the
// video stream's metadata, paired with the rate it counts at and advanced by the range's start in
// frames; chapters are clipped and shifted in microseconds. A time that cannot be represented
// yields no timecode or no chapters rather than an error.
constexpr AVRational microseconds{1, 1000000};

const char* timecodeOf(const AVStream* stream) {
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, "timecode", nullptr, 0);
    return entry != nullptr ? entry->value : nullptr;
}

// The rate the timecode counts at: its own track's (its time scale over a frame's
// duration), which the demuxer gives as that stream's frame rate; else the video's.
AVRational timecodeRate(const AVFormatContext& source, const AVStream& video,
                        const char* timecode) {
    // The timecode track is recognised by its tag and by carrying the same text as the video
    // stream; the first such track with a usable rate wins, so a track with another timecode
    // cannot set the rate.
    for (unsigned i = 0; i < source.nb_streams; ++i) {
        const AVStream* stream = source.streams[i];
        const char* own = timecodeOf(stream);
        if (stream->codecpar->codec_tag == MKTAG('t', 'm', 'c', 'd') && own != nullptr &&
            std::strcmp(own, timecode) == 0 && stream->avg_frame_rate.num > 0 &&
            stream->avg_frame_rate.den > 0)
            return stream->avg_frame_rate;
    }
    return video.avg_frame_rate;
}

} // namespace

std::optional<RangeTimecode> timecodeAtRangeStart(const AVFormatContext& source, int videoTrackID,
                                                  const CMTime& start) {
    if (videoTrackID < 0 || static_cast<unsigned>(videoTrackID) >= source.nb_streams)
        return std::nullopt;
    const AVStream& video = *source.streams[videoTrackID];
    const char* timecode = timecodeOf(&video);
    if (timecode == nullptr)
        return std::nullopt;
    AVRational rate = timecodeRate(source, video, timecode);
    if (rate.num <= 0 || rate.den <= 0)
        return std::nullopt;
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, INT32_MAX);
    AVTimecode parsed{};
    if (av_timecode_init_from_string(&parsed, rate, timecode, nullptr) < 0)
        return std::nullopt;
    // The frame shown at the start, counted from the timecode track's first.
    const int64_t frames = streamTimestamp(start, av_inv_q(rate));
    // The string function adds the frame count to parsed.start in an int, so the sum has to stay
    // within INT32_MAX.
    if (frames == AV_NOPTS_VALUE || frames < 0 || frames > INT32_MAX - parsed.start)
        return std::nullopt;
    char moved[AV_TIMECODE_STR_SIZE];
    av_timecode_make_string(&parsed, moved, static_cast<int>(frames));
    return RangeTimecode{moved, rate};
}

std::vector<MovieChapter> chaptersWithin(const AVFormatContext& source,
                                         const CMTimeRange& sourceRange, const CMTime& placedAt) {
    const int64_t start = streamTimestamp(sourceRange.start, microseconds);
    const int64_t end = streamTimestamp(sourceRange.end(), microseconds);
    const int64_t placed = streamTimestamp(placedAt, microseconds);
    std::vector<MovieChapter> kept;
    if (start == AV_NOPTS_VALUE || end == AV_NOPTS_VALUE || placed == AV_NOPTS_VALUE)
        return kept;
    for (unsigned i = 0; i < source.nb_chapters; ++i) {
        const AVChapter& chapter = *source.chapters[i];
        const int64_t from = av_rescale_q(chapter.start, chapter.time_base, microseconds);
        const int64_t to = av_rescale_q(chapter.end, chapter.time_base, microseconds);
        // Both ends are exclusive: a chapter that only touches the range is dropped.
        if (to <= start || from >= end)
            continue;
        const AVDictionaryEntry* title = av_dict_get(chapter.metadata, "title", nullptr, 0);
        // With a range of 10 to 20 s placed at 5 s, a chapter from 8 to 12 s is cut to 10 to 12 s
        // and lands at 5 to 7 s.
        kept.push_back({microseconds, std::max(from, start) - start + placed,
                        std::min(to, end) - start + placed, title != nullptr ? title->value : ""});
    }
    // Chapters are read in the order the container lists them, which need not be by time.
    std::sort(kept.begin(), kept.end(),
              [](const MovieChapter& a, const MovieChapter& b) { return a.start < b.start; });
    return kept;
}
