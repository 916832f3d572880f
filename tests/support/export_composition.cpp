// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/export_composition.h"

#include "platform/media/input/asset.h"

#include <cmath>

namespace {

// Builds a composition with one video and one audio track from a list of pieces, opening each
// source file in turn. A running cursor, advanced by each video range, places both picture and
// sound. A separate helper counts leftover files by name prefix.
CMTime at(double seconds, TimeBase timeBase) {
    return CMTime::make(std::llround(seconds * timeBase.den / timeBase.num), timeBase.den);
}

} // namespace

Composition compositionOfPieces(const std::vector<ExportPiece>& pieces) {
    Composition composition;
    CompositionTrack* video = composition.addMutableTrack(MediaType::Video);
    CompositionTrack* audio = composition.addMutableTrack(MediaType::Audio);
    CMTime cursor = CMTime::zero();
    bool first = true;
    for (const ExportPiece& piece : pieces) {
        const Asset asset = Asset::open(piece.file);
        const AssetTrack& picture = asset.videoTracks().at(0);
        if (first)
            video->setPreferredTransform(picture.preferredTransform);
        first = false;
        const CMTimeRange range = CMTimeRange::fromStartEnd(at(piece.start, picture.timeBase),
                                                            at(piece.end, picture.timeBase));
        video->insertTimeRange(range, picture, cursor);
        if (!asset.audioTracks().empty()) {
            const AssetTrack& sound = asset.audioTracks().front();
            // Sound may start later or end sooner than the picture, so only the shared part goes
            // in, shifted by its distance from the range's start. With the cursor at 10 s, a range
            // from 2 s and sound from 2.5 s, it lands at 10.5 s.
            const CMTimeRange overlap = sound.timeRange.intersection(range);
            if (overlap.isValid() && overlap.duration > CMTime::zero())
                audio->insertTimeRange(overlap, sound, cursor + (overlap.start - range.start));
        }
        cursor = cursor + range.duration;
    }
    return composition;
}

int stagedFilesIn(const std::filesystem::path& directory) {
    int count = 0;
    // rfind with position 0 tests the prefix only. Subdirectories are not searched, but one named
    // this way counts.
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().rfind("plon-", 0) == 0)
            ++count;
    return count;
}
