// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Exact cuts over the kinds of H.264 GOP, starting and ending on each kind of picture, each
// output checked from outside (support/export_check.h).

#include "engine/trim_engine.h"
#include "platform/media/bitstream/h264_avcc.h"

#include "support/export_check.h"
#include "support/fixtures.h"
#include "support/media_probe.h"
#include "support/test_names.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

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

struct Source {
    const char* file;
    const char* keyint; // pictures from one keyframe to the next, 3 s at 30 fps
};

const Source sources[] = {
    {"gop2_9s.mp4", "30"},                // closed GOPs, two B-frames, CABAC
    {"h264_open_gop.mp4", "30"},          // open GOPs, a B-pyramid
    {"h264_open_gop_cavlc.mp4", nullptr}, // CAVLC, three slices, five B-frames
    {"h264_high10.mp4", nullptr},         // High 10, open GOPs, two slices
};

fs::path sourceFile(const Source& source, bool twin) {
    FixtureVariant variant;
    if (source.keyint != nullptr) {
        variant.settings.emplace_back("PLONTRIM_FIXTURE_SECONDS", "3");
        variant.settings.emplace_back("PLONTRIM_FIXTURE_KEYINT", source.keyint);
    }
    if (twin)
        variant.settings.emplace_back("PLONTRIM_FIXTURE_PATTERN", "testsrc");
    if (!variant.settings.empty())
        variant.tag = twin ? "exact-twin" : "exact";
    return fixture(source.file, variant);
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

class ExactExport : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        // One folder per test: the tests of one source run side by side.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_folder = scratchDirectory("exact_export_" + fs::path(GetParam().file).stem().string() +
                                    "_" + testNameFrom(test));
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
                                      export_check::Findings& findings) {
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

} // namespace

TEST_P(ExactExport, HoldsExactlyTheFramesCopyingAllButTheEnds) {
    const fs::path file = sourceFile(GetParam(), false);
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
    const fs::path file = sourceFile(GetParam(), false);
    const fs::path twin = sourceFile(GetParam(), true);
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

INSTANTIATE_TEST_SUITE_P(Sources, ExactExport, ::testing::ValuesIn(sources),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             return testNameFrom(fs::path(info.param.file).stem().string());
                         });
