// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/export_source_pool.h"

#include "platform/media/av/stream_time.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr size_t kNone = SIZE_MAX;

// How far before a track's range its first packet must lie: audio that needs a preroll
// needs a frame (or the codec's stated preroll) before the range.
int64_t readingLead(const AVStream& stream) {
    const AVCodecParameters& parameters = *stream.codecpar;
    if (!needsPreroll(parameters) || parameters.sample_rate <= 0)
        return 0;
    const int64_t samples = std::max<int64_t>(
        parameters.seek_preroll,
        parameters.frame_size > 0 ? parameters.frame_size : parameters.sample_rate / 10);
    return av_rescale_q(samples, AVRational{1, parameters.sample_rate}, stream.time_base);
}

// Whether the packet is the first sample the demuxer's index lists: nothing lies before it.
bool isFirstSample(AVStream& stream, const AVPacket& packet) {
    if (avformat_index_get_entries_count(&stream) <= 0 || packet.pos < 0)
        return false;
    const AVIndexEntry* first = avformat_index_get_entry(&stream, 0);
    return first != nullptr && packet.pos <= first->pos;
}

} // namespace

ExportSourcePool::ExportSourcePool(const std::vector<const CompositionTrack*>& tracks)
    : m_tracks(tracks) {
    m_groupOf.resize(tracks.size());
    for (size_t k = 0; k < tracks.size(); ++k)
        m_groupOf[k].assign(tracks[k]->segments().size(), kNone);
    for (size_t k = 0; k < tracks.size(); ++k)
        if (tracks[k]->mediaType() == MediaType::Video)
            for (size_t i = 0; i < tracks[k]->segments().size(); ++i)
                m_groupOf[k][i] = addGroup(k, i);
    for (size_t k = 0; k < tracks.size(); ++k)
        for (size_t j = 0; j < tracks[k]->segments().size(); ++j) {
            if (m_groupOf[k][j] != kNone)
                continue;
            if (const std::optional<size_t> partner = partnerGroup(k, j)) {
                m_groups[*partner].members.emplace_back(k, j);
                m_groupOf[k][j] = *partner;
            } else {
                m_groupOf[k][j] = addGroup(k, j);
            }
        }
}

std::shared_ptr<ExportSource> ExportSourcePool::acquire(size_t track, size_t segment) {
    Group& group = m_groups[m_groupOf[track][segment]];
    if (!group.source)
        open(group);
    return group.source;
}

void ExportSourcePool::finished(size_t track, size_t segment) {
    Group& group = m_groups[m_groupOf[track][segment]];
    if (group.source)
        group.source->release(m_tracks[track]->segments()[segment].sourceTrackID);
    if (++group.finished == group.members.size())
        group.source.reset();
}

const CompositionSegment& ExportSourcePool::segment(const std::pair<size_t, size_t>& member) const {
    return m_tracks[member.first]->segments()[member.second];
}

size_t ExportSourcePool::addGroup(size_t track, size_t segment) {
    m_groups.push_back({{{track, segment}}, nullptr, 0});
    return m_groups.size() - 1;
}

// The group of the video segment this one lies beside: the same file, placed within that
// segment at the same offset as in the source.
std::optional<size_t> ExportSourcePool::partnerGroup(size_t track, size_t index) const {
    const CompositionSegment& mine = segment({track, index});
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups[g];
        if (group.members.size() != 1 ||
            m_tracks[group.members.front().first]->mediaType() != MediaType::Video)
            continue;
        const CompositionSegment& video = segment(group.members.front());
        if (video.url == mine.url && video.compositionStart <= mine.compositionStart &&
            mine.compositionStart < video.compositionEnd() &&
            mine.sourceRange.start - video.sourceRange.start ==
                mine.compositionStart - video.compositionStart)
            return g;
    }
    return std::nullopt;
}

void ExportSourcePool::open(Group& group) {
    std::vector<ExportSourceTrack> wanted;
    for (const auto& member : group.members)
        wanted.push_back({segment(member).sourceTrackID, m_tracks[member.first]->mediaType()});
    group.source = std::make_shared<ExportSource>(segment(group.members.front()).url, wanted);
    position(group);
}

// Seeks so that each member's first packet lies far enough before its range. The demuxer
// may land after it (a fragmented file's fragment index points at the fragment that holds
// the video's start, whose audio begins after the start): then it seeks again, further
// back each time, and at last reads from the file's start.
void ExportSourcePool::position(Group& group) const {
    ExportSource& source = *group.source;
    struct Target {
        int trackID;
        int64_t timestamp;
    };
    std::vector<Target> targets;
    const AVRational reference = source.stream()->time_base;
    int64_t earliest = std::numeric_limits<int64_t>::max();
    for (const auto& member : group.members) {
        const CompositionSegment& piece = segment(member);
        const AVStream& stream = *source.stream(piece.sourceTrackID);
        const int64_t start = streamTimestamp(piece.sourceRange.start, stream.time_base);
        if (start == AV_NOPTS_VALUE)
            throw MediaError(piece.url.filename().string() +
                                 ": the range to copy is not representable",
                             AVERROR(EINVAL));
        targets.push_back({piece.sourceTrackID, start - readingLead(stream)});
        earliest =
            std::min(earliest, av_rescale_q(targets.back().timestamp, stream.time_base, reference));
    }
    // Then 1, 2, 4 and 8 s before the earliest target: a seek lands on the sync sample
    // before the time, so each second further back may read a GOP more only to drop it.
    const int64_t second = av_rescale_q(1, AVRational{1, 1}, reference);
    for (int attempt = 0; attempt < 5; ++attempt) {
        source.seek(attempt == 0 ? targets.front().timestamp
                                 : earliest - (second << (attempt - 1)));
        const bool placed = std::all_of(targets.begin(), targets.end(), [&](const Target& t) {
            const AVPacket* first = source.peek(t.trackID);
            if (first == nullptr)
                return true;
            const int64_t at = first->pts != AV_NOPTS_VALUE ? first->pts : first->dts;
            return at == AV_NOPTS_VALUE || at <= t.timestamp ||
                   isFirstSample(*source.stream(t.trackID), *first);
        });
        if (placed)
            return;
    }
    source.seekToStart();
}
