// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/export_source_pool.h"

#include "support/export_composition.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

double secondsOf(const AVPacket& packet, const AVStream& stream) {
    return static_cast<double>(packet.pts) * av_q2d(stream.time_base);
}

// A clip's source is placed so that its audio starts before the range, for the frame its
// decoder needs first, and its video at a sync sample no further back than that asks: the
// GOP before the range's first keyframe, not two (each is megabytes of large samples read
// only to be left out).
TEST(ExportSourcePool, PlacesASourceJustFarEnoughBeforeItsRange) {
    const fs::path source = fixture("gop2_9s.mp4"); // a keyframe every 2 s, AAC
    for (double start : {4.0, 6.0}) {
        SCOPED_TRACE(start);
        const Composition composition = compositionOfPieces({{source, start, start + 2}});
        const std::vector<const CompositionTrack*> tracks = composition.tracks();
        ExportSourcePool pool(tracks);
        std::optional<int> videoID, audioID;
        std::shared_ptr<ExportSource> shared;
        for (size_t k = 0; k < tracks.size(); ++k) {
            const int id = tracks[k]->segments().front().sourceTrackID;
            (tracks[k]->mediaType() == MediaType::Video ? videoID : audioID) = id;
            if (tracks[k]->mediaType() == MediaType::Video)
                shared = pool.acquire(k, 0);
        }
        ASSERT_TRUE(videoID && audioID && shared);
        const AVPacket* video = shared->peek(*videoID);
        ASSERT_NE(video, nullptr);
        EXPECT_TRUE(video->flags & AV_PKT_FLAG_KEY);
        EXPECT_NEAR(secondsOf(*video, *shared->stream(*videoID)), start - 2, 0.05);
        const AVPacket* audio = shared->peek(*audioID);
        ASSERT_NE(audio, nullptr);
        EXPECT_LT(secondsOf(*audio, *shared->stream(*audioID)), start);
    }
}

} // namespace
