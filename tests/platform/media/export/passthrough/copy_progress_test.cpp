// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/copy_progress.h"

#include "support/export_composition.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

// 6 s of gop2_9s in three 2 s segments, the first `reencoded` of them marked re-encoded.
Composition threeSegments(size_t reencoded) {
    const std::filesystem::path file = fixture("gop2_9s.mp4");
    Composition composition = compositionOfPieces({{file, 0, 2}, {file, 2, 4}, {file, 4, 6}});
    CompositionTrack* video = composition.videoTrack();
    std::vector<CompositionSegment> segments = video->segments();
    for (size_t i = 0; i < reencoded; ++i)
        segments[i].samples = SegmentSamples::Reencoded;
    video->replaceSegments(segments);
    return composition;
}

} // namespace

// The re-encoded segments take their share of the bar first, each second of them weighing
// as much as copying reencodeCost seconds; the writing fills the rest; nothing goes back.
TEST(CopyProgress, GivesTheReencodedPiecesTheirShareBeforeTheWriting) {
    constexpr double cost = CopyProgress::reencodeCost;
    enum class Step { Start, UpTo, Written };
    struct Case {
        const char* what;
        size_t reencoded;
        Step step;
        double seconds;
        double expected;
    };
    // Each row follows the rows before it with the same number of re-encoded segments.
    const Case cases[] = {
        {"nothing re-encoded: the writing is all", 0, Step::Written, 3, 0.5},
        {"the first re-encoded segment begins", 1, Step::Start, 2, 0},
        {"halfway through it", 1, Step::UpTo, 1, cost / (2 * cost + 6)},
        {"past its end counts as its end", 1, Step::UpTo, 5, 2 * cost / (2 * cost + 6)},
        {"the writing starts after it", 1, Step::Written, 3, (2 * cost + 3) / (2 * cost + 6)},
        {"an earlier time written does not go back", 1, Step::Written, 1,
         (2 * cost + 3) / (2 * cost + 6)},
        {"a second segment after the first", 2, Step::Start, 2, 0},
        {"the first done, the second begun", 2, Step::Start, 2, 2 * cost / (4 * cost + 6)},
        {"the second halfway", 2, Step::UpTo, 1, 3 * cost / (4 * cost + 6)},
    };
    size_t reencoded = 99;
    std::optional<ExportProgress> progress;
    std::optional<CopyProgress> copy;
    std::optional<Composition> composition;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reencoded != reencoded) {
            reencoded = c.reencoded;
            composition.emplace(threeSegments(reencoded));
            progress.emplace();
            copy.emplace(*composition, *progress);
        }
        switch (c.step) {
        case Step::Start:
            copy->startReencoded(c.seconds);
            break;
        case Step::UpTo:
            copy->reencodedUpTo(c.seconds);
            break;
        case Step::Written:
            copy->written(c.seconds);
            break;
        }
        EXPECT_NEAR(progress->fraction(), c.expected, 1e-6);
    }
}
