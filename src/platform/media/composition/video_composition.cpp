// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/composition/video_composition.h"

#include <algorithm>

// Keeps a layer's transforms sorted by time and finds what applies at a given moment. setTransform
// places each entry by binary search, so times stay ascending and unique, and transformAt relies
// on that order to stop at the first later entry.
void VideoCompositionLayerInstruction::setTransform(const CGAffineTransform& transform,
                                                    const CMTime& atTime) {
    auto position = std::lower_bound(m_ramp.begin(), m_ramp.end(), atTime,
                                     [](const std::pair<CMTime, CGAffineTransform>& entry,
                                        const CMTime& time) { return entry.first < time; });
    if (position != m_ramp.end() && position->first == atTime)
        position->second = transform;
    else
        m_ramp.insert(position, {atTime, transform});
}

CGAffineTransform VideoCompositionLayerInstruction::transformAt(const CMTime& time) const {
    if (m_ramp.empty())
        return CGAffineTransform::identity();
    // Stands when `time` precedes every entry: with entries at 2 s and 5 s, 1 s gives the first
    // and 5 s the second.
    CGAffineTransform current = m_ramp.front().second;
    for (const auto& [start, transform] : m_ramp) {
        if (start > time)
            break;
        current = transform;
    }
    return current;
}

const VideoCompositionInstruction* VideoComposition::instructionAt(const CMTime& time) const {
    // Where ranges overlap, the first in list order wins.
    for (const VideoCompositionInstruction& instruction : instructions)
        if (instruction.timeRange.containsTime(time))
            return &instruction;
    return nullptr;
}
