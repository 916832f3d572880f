// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// Every way of exporting over every shape of source, each output checked from outside
// (support/export_check.h): what "Video saved" has to mean.

#include "cli/export_arguments.h"
#include "engine/trim_engine.h"

#include "support/export_check.h"
#include "support/fixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct Shape {
    const char* file;
    // Settings for recipes that are longer than 3 s or have too few keyframes for a
    // range in the middle; none keeps the recipe's own.
    const char* seconds = nullptr;
    const char* keyint = nullptr; // pictures from one keyframe to the next
};

const Shape shapes[] = {
    {"fragmented.mp4", "3", "30"},
    {"hevc_open_gop.mp4", "3", "30"},
    {"h264_open_gop.mp4", "3", "30"},
    {"mpeg4_visual.mp4"},
    {"three_audio.mp4"},
    {"export_late_audio.mp4", "3", "30"},
    {"rotated_cw.mp4", "3", "30"},
    {"vfr600.mov", "3", "30"},
    {"ts_offset.mp4", "3", "30"},
    {"video_after_audio_bframes.mp4"},
    {"aac_no_editlist.mp4"},
    {"vp9.mp4"},
    {"two_edits.mp4", nullptr, "20"},
    {"still_end.mp4", nullptr, "15"},
    {"opus.mp4"},
};

// Names the shape in test names and messages.
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.file;
}

// The shape's file, and its twin: the same recipe drawing another test picture, a clip
// that joins it without re-encoding.
fs::path shapeFile(const Shape& shape, bool twin) {
    FixtureVariant variant;
    if (shape.seconds != nullptr)
        variant.settings.emplace_back("PLONTRIM_FIXTURE_SECONDS", shape.seconds);
    if (shape.keyint != nullptr)
        variant.settings.emplace_back("PLONTRIM_FIXTURE_KEYINT", shape.keyint);
    if (twin)
        variant.settings.emplace_back("PLONTRIM_FIXTURE_PATTERN", "testsrc");
    if (!variant.settings.empty())
        variant.tag = twin ? "matrix-twin" : "matrix";
    return fixture(shape.file, variant);
}

// Asked-for times a quarter of a GOP after the second keyframe and after the one before
// the end, which snap back to those keyframes as the tool's handles would.
struct Request {
    std::optional<double> start;
    std::optional<double> end;
};
double nearSecondKeyframe(const TrimClip& clip) {
    const auto& k = clip.keyframes;
    return k[1].seconds() + (k[2].seconds() - k[1].seconds()) / 4;
}
double nearKeyframeBeforeEnd(const TrimClip& clip) {
    const auto& k = clip.keyframes;
    const size_t n = k.size();
    return k[n - 2].seconds() + (k[n - 1].seconds() - k[n - 2].seconds()) / 4;
}

// A self-join repeats the range from the start, so a seam meets the start of a file (its
// priming, a late track); the twin join puts two middle ranges together.
enum class Way { Whole, Middle, FromStart, ToEnd, SelfJoin, TwinJoin };
const std::pair<Way, const char*> ways[] = {
    {Way::Whole, "whole"},  {Way::Middle, "middle"},      {Way::FromStart, "from start"},
    {Way::ToEnd, "to end"}, {Way::SelfJoin, "self-join"}, {Way::TwinJoin, "twin join"},
};

class ExportMatrix : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        const std::string name = fs::path(GetParam().file).stem().string();
        m_folder = scratchDirectory("export_matrix_" + name);
        m_temporary = m_folder / "tmp";
        fs::create_directories(m_temporary);
        setenv("TMPDIR", m_temporary.c_str(), 1);
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    // The clip as the command line makes it: inspected, then its trim points snapped.
    static TrimClip clipOf(const fs::path& file, bool middleStart, bool middleEnd) {
        TrimClip clip = TrimEngine::inspect(file);
        if (clip.keyframes.size() < 4)
            throw std::runtime_error(file.filename().string() +
                                     " has too few keyframes for a middle range");
        snapTrim(clip, middleStart ? std::optional(nearSecondKeyframe(clip)) : std::nullopt,
                 middleEnd ? std::optional(nearKeyframeBeforeEnd(clip)) : std::nullopt);
        return clip;
    }

    std::vector<TrimClip> clipsFor(Way way) const {
        const fs::path source = shapeFile(GetParam(), false);
        switch (way) {
        case Way::Whole:
            return {clipOf(source, false, false)};
        case Way::Middle:
            return {clipOf(source, true, true)};
        case Way::FromStart:
            return {clipOf(source, false, true)};
        case Way::ToEnd:
            return {clipOf(source, true, false)};
        case Way::SelfJoin:
            return {clipOf(source, false, true), clipOf(source, false, true)};
        case Way::TwinJoin:
            return {clipOf(source, true, true), clipOf(shapeFile(GetParam(), true), true, true)};
        }
        return {};
    }

    fs::path m_folder;
    fs::path m_temporary;
};

TEST_P(ExportMatrix, EveryWayHoldsExactlyItsRanges) {
    std::ostringstream table;
    for (const auto& [way, name] : ways) {
        std::vector<std::string> faults;
        std::string outcome;
        try {
            const std::vector<TrimClip> clips = clipsFor(way);
            for (const std::string& line : TrimEngine::incompatibilities(clips))
                faults.push_back("not joinable by copying: " + line);
            std::vector<export_check::Range> ranges;
            for (const TrimClip& clip : clips)
                ranges.push_back({clip.url, clip.start, clip.end});
            const fs::path destination =
                m_folder / (std::string(name) + fs::path(GetParam().file).extension().string());
            fs::path written;
            try {
                written =
                    TrimEngine::exportClips(clips, destination, false, [](auto, const auto&) {});
            } catch (const std::exception& error) {
                throw std::runtime_error(std::string("export failed: ") + error.what());
            }
            const export_check::Findings findings = export_check::check(written, ranges, m_folder);
            faults.insert(faults.end(), findings.faults.begin(), findings.faults.end());
            outcome = std::to_string(findings.copied) + " copied, " +
                      std::to_string(findings.rewritten) + " rewritten, " +
                      std::to_string(findings.reencoded) + " re-encoded, " +
                      std::to_string(findings.leftOut) + " left out";
            for (const TrimClip& clip : clips)
                outcome += "; " + std::to_string(clip.start.seconds()).substr(0, 5) + "–" +
                           std::to_string(clip.end.seconds()).substr(0, 5) + " s";
        } catch (const std::exception& error) {
            faults.push_back(error.what());
        }
        table << "  " << name << ": " << (faults.empty() ? "right" : "WRONG") << " (" << outcome
              << ")\n";
        for (const std::string& fault : faults)
            table << "      " << fault << "\n";
        EXPECT_TRUE(faults.empty()) << GetParam().file << ", " << name << ":\n"
                                    << [&] {
                                           std::string all;
                                           for (const std::string& fault : faults)
                                               all += "  " + fault + "\n";
                                           return all;
                                       }();
    }
    std::cout << GetParam().file << "\n" << table.str();
}

INSTANTIATE_TEST_SUITE_P(Shapes, ExportMatrix, ::testing::ValuesIn(shapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

} // namespace
