// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/composition/composition.h"
#include "platform/media/export/export_source.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The open sources of an export, by track and segment. A clip's video segment and the
// audio segment laid beside it come from the same file at the same offset: they share one
// source, so a long file's sample tables are parsed and held once and its data read once.
class ExportSourcePool {
public:
    explicit ExportSourcePool(const std::vector<const CompositionTrack*>& tracks);

    // The source of a track's segment, opened and placed before the ranges of every
    // segment that shares it. Throws MediaError when the file cannot be opened or read.
    std::shared_ptr<ExportSource> acquire(size_t track, size_t segment);
    // The track has read all it needs of that segment.
    void finished(size_t track, size_t segment);

private:
    struct Group {
        std::vector<std::pair<size_t, size_t>> members; // (track, segment), video first
        std::shared_ptr<ExportSource> source;
        size_t finished = 0;
    };

    const CompositionSegment& segment(const std::pair<size_t, size_t>& member) const;
    size_t addGroup(size_t track, size_t segment);
    std::optional<size_t> partnerGroup(size_t track, size_t segment) const;
    void open(Group& group);
    void position(Group& group) const;

    std::vector<const CompositionTrack*> m_tracks;
    std::vector<Group> m_groups;
    std::vector<std::vector<size_t>> m_groupOf; // per track, per segment: its group
};
