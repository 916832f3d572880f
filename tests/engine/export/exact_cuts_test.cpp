// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/export/exact_cuts.h"

#include "engine/trim_engine.h"
#include "model/trim_snapping.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

// The clip with its points at the frames shown at these seconds, cut exactly.
TrimClip exactClip(const std::string& name, double start, double end) {
    TrimClip clip = TrimEngine::inspect(fixture(name));
    clip.exact = true;
    clip.start = *TrimSnapping::exactStart(clip, start);
    clip.end = *TrimSnapping::exactEnd(clip, end);
    return clip;
}

std::vector<std::pair<double, double>> seconds(const std::vector<VideoPiece>& pieces,
                                               SegmentSamples samples) {
    std::vector<std::pair<double, double>> found;
    for (const VideoPiece& piece : pieces)
        if (piece.samples == samples)
            found.emplace_back(piece.range.start.seconds(), piece.range.end().seconds());
    return found;
}

using Spans = std::vector<std::pair<double, double>>;

} // namespace

// Keyframes of gop2_9s every 2 s: only what lies before the first and after the last in
// the range is re-encoded, and only for an exact clip that a copy would cut.
TEST(ExactCuts, AnExactClipIsACopiedMiddleBetweenReencodedEnds) {
    const TrimClip clip = exactClip("gop2_9s.mp4", 1.5, 6.5);
    const std::vector<VideoPiece> pieces = clipVideoPieces(clip, false);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces.front().range.start, clip.start);
    EXPECT_EQ(pieces.back().range.end(), clip.end);
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_EQ(pieces[i].range.start, pieces[i - 1].range.end());
    EXPECT_EQ(seconds(pieces, SegmentSamples::Reencoded), (Spans{{1.5, 2}, {6, 6.5}}));
    EXPECT_EQ(seconds(pieces, SegmentSamples::Copied), (Spans{{2, 6}}));

    // Re-encoding everything, or snapped, or already on keyframes: one copied range.
    TrimClip snapped = clip;
    snapped.exact = false;
    const TrimClip onKeyframes = exactClip("gop2_9s.mp4", 2, 6);
    for (const auto& [pieces, what] :
         {std::pair{clipVideoPieces(clip, true), "re-encoding"},
          std::pair{clipVideoPieces(snapped, false), "snapped"},
          std::pair{clipVideoPieces(onKeyframes, false), "on keyframes"}}) {
        ASSERT_EQ(pieces.size(), 1u) << what;
        EXPECT_EQ(pieces.front().samples, SegmentSamples::Copied) << what;
    }
}

TEST(ExactCuts, OnlyH264ThatCanBeMatchedIsCutExactly) {
    struct Case {
        const char* file;
        double start, end;
        bool possible;
    };
    const std::vector<Case> cases = {
        {"gop2_9s.mp4", 1.5, 6.5, true},
        // The copy starts at an open GOP's I picture, which the rewrite makes an IDR picture.
        {"h264_open_gop.mp4", 1.2, 4.1, true},
        {"h264_open_gop_cavlc.mp4", 0.5, 3.3, true},
        {"hevc.mov", 0.5, 3.5, false},
        {"mpeg4_visual.mp4", 0.5, 1.5, false},
        // Ends on keyframes need nothing re-encoded, whatever the codec.
        {"hevc.mov", 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.start));
        EXPECT_EQ(TrimEngine::exactCutPossible(exactClip(c.file, c.start, c.end)), c.possible);
    }
    EXPECT_EQ(TrimEngine::exactCutsRefused(exactClip("hevc.mov", 0.5, 3.5)),
              "Exact cuts aren’t possible for “hevc.mov”, so its cuts snap to keyframes.");
}
