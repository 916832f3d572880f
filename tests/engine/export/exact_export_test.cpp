// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Exact cuts over the kinds of H.264 GOP, starting and ending on each kind of picture, each
// output checked from outside (support/export_check.h).

#include "engine/trim_engine.h"
#include "platform/media/bitstream/h264_avcc.h"

#include "platform/base/cancellation.h"

#include "support/exact_sources.h"
#include "support/export_check.h"
#include "support/export_composition.h"
#include "support/fixtures.h"
#include "support/media_probe.h"
#include "support/test_names.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// What each picture of a source is, by presentation order: 'K' a sync sample, 'I' another
// I picture, 'P', 'R' a B picture others refer to, 'B' one nothing refers to.
std::vector<char> pictureKinds(const fs::path& file) {
    media_probe::Decoding source = media_probe::openDecoding(file, AVMEDIA_TYPE_VIDEO);
    const AVCodecParameters& parameters = *source.stream->codecpar;
    const int lengthSize = (parameters.extradata[4] & 3) + 1;
    std::map<int64_t, char> kinds;
    std::map<int64_t, bool> referenced;
    Packet packet = makePacket();
    Frame frame = makeFrame();
    const auto receive = [&] {
        while (avcodec_receive_frame(source.decoder.get(), frame.get()) >= 0) {
            const char type = av_get_picture_type_char(frame->pict_type);
            char& kind = kinds[frame->pts];
            kind = type == 'B' ? (referenced[frame->pts] ? 'R' : 'B') : type;
            if (frame->key_frame)
                kind = 'K';
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(source.context.get(), packet.get()) >= 0) {
        if (packet->stream_index == source.stream->index) {
            referenced[packet->pts] = !h264::isUnreferencedPicture(
                {packet->data, static_cast<size_t>(packet->size)}, lengthSize);
            avcodec_send_packet(source.decoder.get(), packet.get());
            receive();
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(source.decoder.get(), nullptr);
    receive();
    std::vector<char> ordered;
    for (const auto& [pts, kind] : kinds)
        ordered.push_back(kind);
    return ordered;
}

// The first picture of `kind` at or after picture `from`; -1 when there is none.
int firstOfKind(const std::vector<char>& kinds, char kind, int from) {
    for (int i = from; i < static_cast<int>(kinds.size()); ++i)
        if (kinds[static_cast<size_t>(i)] == kind)
            return i;
    return -1;
}

// A range as pictures of one source: [from, to), `to` the picture count for the end.
struct Cut {
    std::string what;
    int from;
    int to;
};

// Cuts that start and end on every kind of picture, around the source's keyframes.
std::vector<Cut> cutsOf(const std::vector<char>& kinds) {
    const int count = static_cast<int>(kinds.size());
    const int second = firstOfKind(kinds, 'K', 1);
    const int third = second < 0 ? -1 : firstOfKind(kinds, 'K', second + 1);
    std::vector<Cut> cuts;
    const auto add = [&](std::string what, int from, int to) {
        if (from >= 0 && to > from && to <= count)
            cuts.push_back({std::move(what), from, to});
    };
    for (const char start : {'P', 'B', 'R'})
        for (const char end : {'P', 'B', 'R'})
            add(std::string("from ") + start + " to " + end, firstOfKind(kinds, start, 1),
                third < 0 ? -1 : firstOfKind(kinds, end, third));
    add("from the picture before a keyframe", second - 1, count);
    add("to the picture before a keyframe", 0, third < 0 ? -1 : third - 1);
    add("from a keyframe to a P picture", second, third < 0 ? -1 : firstOfKind(kinds, 'P', third));
    add("no keyframe inside", second + 2, third < 0 ? -1 : third - 2);
    add("a single picture", second + 3, second + 4);
    return cuts;
}

// Each test in a folder of its own, with its own temporary folder: the tests run side by side.
class ExactExports : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_folder = scratchDirectory("exact_export_" + testNameFrom(test));
        m_temporary = m_folder / "tmp";
        fs::create_directories(m_temporary);
        setenv("TMPDIR", m_temporary.c_str(), 1);
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    static TrimClip exactClip(const fs::path& file, int from, int to) {
        TrimClip clip = TrimEngine::inspect(file);
        clip.exact = true;
        clip.start = clip.frames.at(static_cast<size_t>(from));
        clip.end = to < static_cast<int>(clip.frames.size()) ? clip.frames[static_cast<size_t>(to)]
                                                             : clip.last;
        return clip;
    }

    // The faults of the export of `clips`, with what was made of their pictures.
    std::vector<std::string> faultsOf(const std::vector<TrimClip>& clips, const std::string& name,
                                      export_check::Findings& findings) const {
        std::vector<std::string> faults;
        for (const TrimClip& clip : clips)
            if (!TrimEngine::exactCutPossible(clip))
                faults.push_back("not cut exactly: " + clip.url.filename().string());
        std::vector<export_check::Range> ranges;
        for (const TrimClip& clip : clips)
            ranges.push_back({clip.url, clip.start, clip.end});
        try {
            const fs::path written = TrimEngine::exportClips(
                clips, m_folder / (testNameFrom(name) + ".mp4"), false, [](auto, const auto&) {});
            findings = export_check::check(written, ranges, m_folder);
            faults.insert(faults.end(), findings.faults.begin(), findings.faults.end());
        } catch (const std::exception& error) {
            faults.push_back(std::string("export failed: ") + error.what());
        }
        return faults;
    }

    fs::path m_folder;
    fs::path m_temporary;
};

class ExactExport : public ExactExports, public ::testing::WithParamInterface<ExactSource> {};

} // namespace

TEST_P(ExactExport, HoldsExactlyTheFramesCopyingAllButTheEnds) {
    const fs::path file = exactSourceFile(GetParam(), false);
    const std::vector<char> kinds = pictureKinds(file);
    std::vector<Cut> cuts = cutsOf(kinds);
    ASSERT_GE(cuts.size(), 10u) << std::string(kinds.begin(), kinds.end());
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what + " (pictures " + std::to_string(cut.from) + " to " +
                     std::to_string(cut.to) + " of " + std::string(kinds.begin(), kinds.end()) +
                     ")");
        export_check::Findings findings;
        const std::vector<std::string> faults =
            faultsOf({exactClip(file, cut.from, cut.to)}, cut.what, findings);
        EXPECT_EQ(faults, std::vector<std::string>{});
        EXPECT_EQ(findings.leftOut, 0);
        EXPECT_EQ(findings.copied + findings.rewritten + findings.reencoded, cut.to - cut.from);
        EXPECT_GT(findings.reencoded, 0);
    }
}

TEST_P(ExactExport, JoinsWithItselfAndAnotherClip) {
    const fs::path file = exactSourceFile(GetParam(), false);
    const fs::path twin = exactSourceFile(GetParam(), true);
    const std::vector<char> kinds = pictureKinds(file);
    const int second = firstOfKind(kinds, 'K', 1);
    ASSERT_GT(second, 0);
    const std::vector<std::pair<std::string, std::vector<TrimClip>>> joins = {
        {"self-join", {exactClip(file, 3, second + 5), exactClip(file, 1, second + 2)}},
        {"twin join", {exactClip(file, second - 2, second + 7), exactClip(twin, 2, second - 1)}},
    };
    for (const auto& [name, clips] : joins) {
        SCOPED_TRACE(name);
        export_check::Findings findings;
        EXPECT_EQ(faultsOf(clips, name, findings), std::vector<std::string>{});
        EXPECT_GT(findings.reencoded, 0);
    }
}

// A re-encoded join (of clips that differ) takes each clip from its first frame, not its
// keyframe, up to its end: one output frame each at the source's rate, each showing its
// own source frame rather than a neighbour (the pattern moves at every frame).
TEST_P(ExactExport, AReencodedJoinHoldsExactlyTheFramesAtTheirTimes) {
    const fs::path file = exactSourceFile(GetParam(), false);
    const int second = firstOfKind(pictureKinds(file), 'K', 1);
    ASSERT_GT(second, 6);
    // Across a keyframe, then inside one GOP.
    const std::vector<Cut> cuts = {{"across a keyframe", 3, second + 5},
                                   {"inside a GOP", second + 2, second + 7}};
    const std::vector<TrimClip> clips = {exactClip(file, cuts[0].from, cuts[0].to),
                                         exactClip(file, cuts[1].from, cuts[1].to)};
    const fs::path written =
        TrimEngine::exportClips(clips, m_folder / "reencoded.mp4", true, [](auto, const auto&) {});
    const media_probe::Decoded out = media_probe::decodeVideo(written);
    EXPECT_EQ(out.errors, 0);
    ASSERT_EQ(out.pictures.size(),
              static_cast<size_t>(cuts[0].to - cuts[0].from + cuts[1].to - cuts[1].from));
    size_t k = 0;
    for (size_t c = 0; c < cuts.size(); ++c) {
        const std::vector<media_probe::Picture> source =
            media_probe::decodeVideo(clips[c].url).pictures;
        for (int j = cuts[c].from; j < cuts[c].to; ++j, ++k) {
            SCOPED_TRACE(cuts[c].what + ", source picture " + std::to_string(j));
            const media_probe::Picture& picture = out.pictures[k];
            EXPECT_NEAR(picture.time, static_cast<double>(k) / 30, 1e-6);
            const double own = media_probe::ssim(picture, source.at(static_cast<size_t>(j)));
            for (const int other : {j - 1, j + 1}) {
                if (other >= 0 && other < static_cast<int>(source.size())) {
                    EXPECT_GT(own, media_probe::ssim(picture, source[static_cast<size_t>(other)]))
                        << "more like source picture " << other;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ExactExport, ::testing::ValuesIn(exactSources()),
                         [](const ::testing::TestParamInfo<ExactSource>& info) {
                             return testNameFrom(fs::path(info.param.file).stem().string());
                         });

// Two IDR pictures in a row, where one range ends on its IDR picture and the next starts at
// one, or a re-encoded run meets a stored IDR picture: the second takes another idr_pic_id
// (export_check reads them back).
TEST_F(ExactExports, AnIdrPictureRightAfterAnotherTakesAnotherId) {
    // IDR pictures at frames 0, 30, 31 and 45.
    const fs::path file = fixture("twin_keyframes.mp4");
    struct Join {
        std::string what;
        std::vector<std::pair<int, int>> clips; // [from, to) frames
    };
    const Join joins[] = {
        {"a copied picture, then the same one", {{30, 31}, {30, 40}}},
        {"a re-encoded picture, then the stored one it stands for", {{31, 32}, {31, 45}}},
        {"a copied picture between re-encoded ends", {{15, 45}}},
        {"a copied picture, then a re-encoded one", {{30, 31}, {31, 33}}},
    };
    for (const Join& join : joins) {
        SCOPED_TRACE(join.what);
        std::vector<TrimClip> clips;
        for (const auto& [from, to] : join.clips)
            clips.push_back(exactClip(file, from, to));
        export_check::Findings findings;
        EXPECT_EQ(faultsOf(clips, join.what, findings), std::vector<std::string>{});
    }
}

// A range with no keyframe inside is one run of re-encoded pictures, made before anything
// is written (passthrough_export_test follows the progress through it): the reports only
// rise, and a stop asked for at one leaves nothing behind.
TEST_F(ExactExports, ProgressOnlyRisesAndAStopLeavesNothing) {
    // 9 s with its only keyframe at the start.
    const fs::path file = fixture(
        "gop2_9s.mp4", FixtureVariant{"one-keyframe", {{"PLONTRIM_FIXTURE_KEYINT", "300"}}});
    const TrimClip clip = exactClip(file, 1, 269);

    std::mutex mutex;
    std::vector<double> seen;
    TrimEngine::exportClips({clip}, m_folder / "whole.mp4", false,
                            [&](std::optional<double> fraction, const std::string&) {
                                const std::lock_guard lock(mutex);
                                seen.push_back(fraction.value_or(-1));
                            });
    {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GE(seen.front(), 0);
    }

    const fs::path destination = m_folder / "stopped.mp4";
    std::stop_source stop;
    bool stopped = false;
    EXPECT_THROW(TrimEngine::exportClips(
                     {clip}, destination, false,
                     [&](std::optional<double> fraction, const std::string&) {
                         const std::lock_guard lock(mutex);
                         if (!stopped && fraction.value_or(0) > 0) {
                             stopped = true;
                             stop.request_stop();
                         }
                     },
                     stop.get_token()),
                 CancellationError);
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(stagedFilesIn(m_temporary), 0);
}
