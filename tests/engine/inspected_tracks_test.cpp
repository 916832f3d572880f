// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/inspected_tracks.h"
#include "engine/trim_engine.h"

#include "support/fixtures.h"
#include "support/media_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Checks that the tracks left behind by TrimEngine::inspect can be recalled while the file on disk
// stays as it was, and not after it has changed. Each test copies a fixture into its own scratch
// folder, inspects the copy, then recalls or exports it. Recalled tracks are compared field by
// field with those of a fresh Asset::open. Where a test changes the file, it first waits for the
// clock to tick, so the change leaves different file times.
void expectSameTrack(const AssetTrack& kept, const AssetTrack& opened) {
    EXPECT_EQ(kept.url, opened.url);
    EXPECT_EQ(kept.trackID, opened.trackID);
    EXPECT_EQ(kept.timeRange, opened.timeRange);
    EXPECT_EQ(kept.timeBase.num, opened.timeBase.num);
    EXPECT_EQ(kept.timeBase.den, opened.timeBase.den);
    EXPECT_EQ(kept.naturalSize.width, opened.naturalSize.width);
    // A mismatch returns from this helper before front() is called on a list that might be empty;
    // the calling test goes on.
    ASSERT_EQ(kept.formatDescriptions.size(), opened.formatDescriptions.size());
    EXPECT_EQ(kept.formatDescriptions.front().content().codecId,
              opened.formatDescriptions.front().content().codecId);
}

// File times move on in ticks of the kernel's clock: a change made within the same tick
// as the file's last one could keep its times.
void waitForTheClockToTick() {
    // 20 ms spans a whole tick even on a kernel running at 100 Hz, where a tick lasts 10 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(InspectedTracks, AnUnchangedFileGivesTheTracksItsInspectionFound) {
    const fs::path folder = scratchDirectory("inspected_tracks_unchanged");
    for (const char* name :
         {"gop2_9s.mp4", "no_audio.mp4", "export_late_audio.mp4", "three_audio.mp4"}) {
        SCOPED_TRACE(name);
        const fs::path file = folder / name;
        fs::copy_file(fixture(name), file);
        // The returned clip is dropped: what matters here is what the inspection leaves for recall
        // to find.
        TrimEngine::inspect(file);

        const std::optional<InspectedTracks::Tracks> kept = InspectedTracks::recall(file);
        ASSERT_TRUE(kept.has_value());
        const Asset opened = Asset::open(file);
        expectSameTrack(kept->video, opened.videoTracks().front());
        // The counts must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(kept->audio.size(), opened.audioTracks().size());
        for (size_t i = 0; i < kept->audio.size(); ++i)
            expectSameTrack(kept->audio[i], opened.audioTracks()[i]);
        // Another name for the same file is opened afresh: the tracks name the file they
        // came from.
        const fs::path link = folder / (std::string("link-") + name);
        // The link leads to the same bytes and the same file times, so the path alone tells the
        // two apart.
        fs::create_symlink(file, link);
        EXPECT_FALSE(InspectedTracks::recall(link).has_value());
    }
}

TEST(InspectedTracks, AFileChangedOrReplacedSinceItsInspectionIsOpenedAfresh) {
    const fs::path folder = scratchDirectory("inspected_tracks_changed");
    struct Change {
        const char* name;
        std::function<void(const fs::path&)> apply;
    };
    // Each row alters the file in a different way: its times, its identity, its size or its
    // existence.
    const std::vector<Change> changes = {
        {"rewritten in place with the same bytes",
         [](const fs::path& file) {
             std::ifstream in(file, std::ios::binary);
             const std::string bytes((std::istreambuf_iterator<char>(in)), {});
             in.close();
             // Adding ios::in opens the file without truncating it, so the same file keeps its
             // size and content and just its times move. The temporary stream is flushed and
             // closed at the end of the statement, before recall looks.
             std::ofstream(file, std::ios::binary | std::ios::in) << bytes;
         }},
        {"replaced by another file",
         [&](const fs::path& file) {
             fs::copy_file(fixture("no_audio.mp4"), folder / "other.mp4",
                           fs::copy_options::overwrite_existing);
             // The rename puts a different file under the old path in one step, instead of writing
             // into the inspected one.
             fs::rename(folder / "other.mp4", file);
         }},
        {"grown", [](const fs::path& file) { std::ofstream(file, std::ios::app) << '\0'; }},
        {"removed", [](const fs::path& file) { fs::remove(file); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const fs::path file = folder / "clip.mp4";
        // The previous row leaves its altered clip.mp4 behind, so the copy has to overwrite it.
        fs::copy_file(fixture("gop2_9s.mp4"), file, fs::copy_options::overwrite_existing);
        TrimEngine::inspect(file);
        // Without this check, a recall that found nothing from the start would pass the test
        // below.
        ASSERT_TRUE(InspectedTracks::recall(file).has_value());
        waitForTheClockToTick();
        change.apply(file);
        // For the removed file too, recall has to come back empty: an exception would fail the
        // test.
        EXPECT_FALSE(InspectedTracks::recall(file).has_value());
    }
}

TEST(InspectedTracks, AnExportOfAFileReplacedSinceItsInspectionCopiesTheNewFile) {
    // The clip was inspected with audio; the file put in its place has none, so tracks kept
    // from before would ask the export for audio that is not there.
    const fs::path folder = scratchDirectory("inspected_tracks_export");
    const fs::path file = folder / "clip.mp4";
    fs::copy_file(fixture("gop2_9s.mp4"), file);
    TrimClip clip = TrimEngine::inspect(file);
    // at() throws if there are fewer than three keyframes, which fails the test instead of reading
    // past the list.
    clip.end = clip.keyframes.at(2);
    waitForTheClockToTick();
    fs::copy_file(fixture("no_audio.mp4"), folder / "other.mp4");
    fs::rename(folder / "other.mp4", file);

    // The clip still holds the points and the path from the old inspection, while the path now
    // leads to the file without audio.
    const fs::path written = TrimEngine::exportClips({clip}, folder / "out.mp4", false, {});
    const media_probe::File output = media_probe::probe(written);
    EXPECT_EQ(output.streamOf(AVMEDIA_TYPE_AUDIO), -1);
    ASSERT_GE(output.streamOf(AVMEDIA_TYPE_VIDEO), 0);
    // As many packets in the first 4 s as in the new file shows that its video was copied, not
    // just that the audio is gone.
    EXPECT_EQ(
        media_probe::packetsShownWithin(written, AVMEDIA_TYPE_VIDEO, 0, 4).size(),
        media_probe::packetsShownWithin(fixture("no_audio.mp4"), AVMEDIA_TYPE_VIDEO, 0, 4).size());
}

} // namespace
