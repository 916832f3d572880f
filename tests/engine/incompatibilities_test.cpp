// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/trim_engine.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

// Checks the lines that TrimEngine::incompatibilities returns for a list of clips, each compared
// with the first. One test builds its clips in memory: ClipTraits holds what may differ, clipOf
// turns it into a TrimClip with format descriptions, and linesFor runs a whole list through the
// engine. The other test inspects fixture files, so that real encodes are held to the same
// wording.
CMFormatDescription format(MediaType type, int variant) {
    FormatDescriptionContent content;
    content.mediaType = type;
    content.mediaSubtype = type == MediaType::Video ? fourCharCode("avc1") : fourCharCode("mp4a");
    // The cast keeps the low byte only: 48000 gives 128 and 44100 gives 68, so the two audio rates
    // also differ in configuration.
    content.configuration = {1, static_cast<uint8_t>(variant)};
    if (type == MediaType::Audio)
        content.sampleRate = variant;
    return CMFormatDescription(content);
}

struct ClipTraits {
    FourCharCode codec = fourCharCode("avc1");
    CGSize size{1920, 1080};
    CGAffineTransform transform;
    float fps = 30;
    // Changes the configuration bytes of the video format while the codec stays the same.
    int videoVariant = 1;
    int audioRate = 48000; // 0: no audio
};

TrimClip clipOf(const ClipTraits& traits) {
    const CMTime end = CMTime::make(10, 1);
    std::vector<CMFormatDescription> audio;
    if (traits.audioRate)
        audio.push_back(format(MediaType::Audio, traits.audioRate));
    // Path and times are the same for all clips, so a reported difference can only come from the
    // traits.
    return TrimClip("/clips/x.mp4", CMTime::zero(), end, {CMTime::zero(), end}, traits.codec,
                    traits.size, traits.transform, traits.fps,
                    {format(MediaType::Video, traits.videoVariant)}, audio, CMTime::zero(), end);
}

std::vector<std::string> linesFor(const std::vector<ClipTraits>& traitsList) {
    std::vector<TrimClip> clips;
    for (const ClipTraits& traits : traitsList)
        clips.push_back(clipOf(traits));
    return TrimEngine::incompatibilities(clips);
}

using Lines = std::vector<std::string>;

} // namespace

TEST(Incompatibilities, NamesEachDifferenceFromTheFirstClipInAFixedOrder) {
    const ClipTraits base;
    ClipTraits hevc = base;
    // The format description keeps its avc1 subtype, so the codec difference rests on this field.
    hevc.codec = fourCharCode("hvc1");
    // The settings differ as well, yet the expected line names the codec alone.
    hevc.videoVariant = 2;
    ClipTraits portrait = base;
    // A quarter turn: (x, y) goes to (1080 - y, x). The size stays 1920 by 1080, so only the
    // orientation may be reported.
    portrait.transform = {0, 1, -1, 0, 1080, 0};
    ClipTraits small = base;
    small.size = {1280, 720};
    ClipTraits ntsc = base;
    ntsc.fps = 29.97f;
    ClipTraits nearlyNtsc = ntsc;
    // 0.005 from 29.97 and not reported, whereas 29.97 against 30 is 0.03 apart and is. The
    // tolerance has to lie between the two.
    nearlyNtsc.fps = 29.975f;
    ClipTraits otherSettings = base;
    otherSettings.videoVariant = 7;
    ClipTraits cd = base;
    cd.audioRate = 44100;
    ClipTraits silent = base;
    silent.audioRate = 0;
    // Starts from hevc and so inherits its changed settings, which the expected line again leaves
    // out beside the codec.
    ClipTraits everything = hevc;
    everything.size = {1280, 720};
    everything.transform = portrait.transform;
    everything.fps = 25;
    everything.audioRate = 44100;

    struct Case {
        const char* what;
        std::vector<ClipTraits> clips;
        Lines lines;
    };
    // Clips are numbered from 1 by their place in the list, silent ones included, so the first
    // line possible is about clip 2. An empty list and a single clip give no lines.
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"one clip", {hevc}, {}},
        {"identical", {base, base, base}, {}},
        {"codec, not also the settings", {base, hevc}, {"Clip 2 differs in video codec."}},
        {"dimensions", {base, small}, {"Clip 2 differs in dimensions."}},
        {"orientation", {base, portrait}, {"Clip 2 differs in orientation."}},
        {"29.97 against 30", {base, ntsc}, {"Clip 2 differs in frame rate."}},
        {"29.970 against 29.975", {ntsc, nearlyNtsc}, {}},
        {"settings alone", {base, otherSettings}, {"Clip 2 differs in video encoding settings."}},
        {"audio only", {base, cd}, {"Clip 2 differs in audio format."}},
        {"every word, joined in order",
         {base, everything},
         {"Clip 2 differs in video codec, dimensions, orientation, frame rate, audio format."}},
        {"each clip against the first",
         {base, small, ntsc},
         {"Clip 2 differs in dimensions.", "Clip 3 differs in frame rate."}},
        // Audio is compared with the first clip that has audio; silent clips never differ.
        {"first clip silent", {silent, base, cd}, {"Clip 3 differs in audio format."}},
        {"a silent clip later", {base, silent, cd}, {"Clip 3 differs in audio format."}},
        {"no clip has audio", {silent, silent}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesFor(c.clips), c.lines) << c.what;
}

TEST(Incompatibilities, RealEncodesDifferInTheWaysTheirMakingSays) {
    // The order of the names matters: the first file is the reference, and the position gives the
    // number in the message.
    auto lines = [](std::vector<const char*> names) {
        std::vector<TrimClip> clips;
        for (const char* name : names)
            clips.push_back(TrimEngine::inspect(fixture(name)));
        return TrimEngine::incompatibilities(clips);
    };
    EXPECT_EQ(lines({"gop2_9s.mp4", "gop2_9s_again.mp4"}), Lines{});
    EXPECT_EQ(lines({"gop2_9s.mp4", "late_key.mp4"}), Lines{}); // a cut of the same encode
    EXPECT_EQ(lines({"gop2_9s.mp4", "size640.mp4"}), Lines{"Clip 2 differs in dimensions."});
    EXPECT_EQ(lines({"gop2_9s.mp4", "rotated_cw.mp4"}), Lines{"Clip 2 differs in orientation."});
    EXPECT_EQ(lines({"gop2_9s.mp4", "fps2997.mp4"}), Lines{"Clip 2 differs in frame rate."});
    EXPECT_EQ(lines({"gop2_9s.mp4", "audio44k.mp4"}), Lines{"Clip 2 differs in audio format."});
    EXPECT_EQ(lines({"gop2_9s.mp4", "crf_other.mp4"}),
              Lines{"Clip 2 differs in video encoding settings."});
    // The two files also differ in length and container, neither of which is reported.
    EXPECT_EQ(lines({"gop2_9s.mp4", "hevc.mov"}), Lines{"Clip 2 differs in video codec."});
    EXPECT_EQ(lines({"no_audio.mp4", "gop2_9s.mp4", "audio44k.mp4"}),
              Lines{"Clip 3 differs in audio format."});
}
