// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/cm_time_range.h"
#include "platform/media/types/geometry.h"

#include <utility>
#include <vector>

// How one composition track is drawn into the rendered frame: a transform that takes
// effect at a composition time and holds until the next one.
class VideoCompositionLayerInstruction {
public:
    explicit VideoCompositionLayerInstruction(int trackID) : m_trackID(trackID) {}

    int trackID() const { return m_trackID; }
    // A later call at the same time replaces the earlier one.
    void setTransform(const CGAffineTransform& transform, const CMTime& atTime);
    // The transform in effect at `time`: the last one set at or before it, else the first
    // one set, else the identity.
    CGAffineTransform transformAt(const CMTime& time) const;
    const std::vector<std::pair<CMTime, CGAffineTransform>>& transformRamp() const {
        return m_ramp;
    }

private:
    int m_trackID;
    std::vector<std::pair<CMTime, CGAffineTransform>> m_ramp; // ascending times
};

// What to draw over one span of the output timeline.
struct VideoCompositionInstruction {
    CMTimeRange timeRange;
    std::vector<VideoCompositionLayerInstruction> layerInstructions;
};

// The rendering of a composition's video into frames of one size at one constant rate.
struct VideoComposition {
    CGSize renderSize;
    CMTime frameDuration;
    std::vector<VideoCompositionInstruction> instructions;

    // The instruction whose range holds `time`, or null in a gap.
    const VideoCompositionInstruction* instructionAt(const CMTime& time) const;
};
