// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/export/exact_cuts.h"

#include "engine/inspected_tracks.h"
#include "engine/trim_engine.h"
#include "platform/media/export/exact/exact_cut_check.h"
#include "platform/media/export/exact/exact_range_plan.h"
#include "platform/media/input/asset.h"

// Decides how a clip's range is split into copied and re-encoded video, and whether such a split
// can be made for its file. Pieces come back in playing order, head, middle, tail, because the
// caller lays them end to end by adding up their durations.
std::vector<VideoPiece> clipVideoPieces(const TrimClip& clip, bool reencode) {
    const CMTimeRange range = CMTimeRange::fromStartEnd(clip.start, clip.end);
    if (!clip.exact || reencode)
        return {{range, SegmentSamples::Copied}};
    const ExactRangePlan plan = planExactRange(clip.keyframes, range);
    if (plan.copiedWhole())
        return {{range, SegmentSamples::Copied}};
    std::vector<VideoPiece> pieces;
    if (plan.head)
        pieces.push_back({*plan.head, SegmentSamples::Reencoded});
    if (plan.copied)
        pieces.push_back({*plan.copied, SegmentSamples::Copied});
    if (plan.tail)
        pieces.push_back({*plan.tail, SegmentSamples::Reencoded});
    return pieces;
}

bool TrimEngine::exactCutPossible(const TrimClip& clip) {
    int trackID = -1;
    // Tracks remembered from inspection spare opening the file again; otherwise its first video
    // track is taken, and -1 stays when it has none.
    if (std::optional<InspectedTracks::Tracks> tracks = InspectedTracks::recall(clip.url))
        trackID = tracks->video.trackID;
    else if (const Asset asset = Asset::open(clip.url); !asset.videoTracks().empty())
        trackID = asset.videoTracks().front().trackID;
    if (trackID < 0)
        return false;
    // The leading :: is needed: without it the name would find this member function, not the free
    // one.
    return ::exactCutPossible(clip.url, trackID, CMTimeRange::fromStartEnd(clip.start, clip.end),
                              clip.keyframes);
}

std::string TrimEngine::exactCutsRefused(const TrimClip& clip) {
    return "Exact cuts aren’t possible for “" + clip.url.filename().string() +
           "”, so its cuts snap to keyframes.";
}
