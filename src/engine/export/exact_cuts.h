// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "model/trim_clip.h"
#include "platform/media/composition/composition.h"

#include <vector>

// One piece of a clip's video on the output's track.
struct VideoPiece {
    CMTimeRange range; // of the source track
    SegmentSamples samples = SegmentSamples::Copied;
};

// How a clip's trimmed range is laid out on a copied export's video track: one copied
// piece; for an exact clip cut between keyframes, its copied middle between re-encoded
// ends. A re-encoding export (`reencode`) takes the range whole.
std::vector<VideoPiece> clipVideoPieces(const TrimClip& clip, bool reencode);
