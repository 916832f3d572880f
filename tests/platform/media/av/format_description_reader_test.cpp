// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/av/format_description_reader.h"

#include "platform/media/input/asset.h"
#include "support/fixtures.h"

#include <cstring>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace {

// Checks how format descriptions are read from media and compared. The first two tests open
// fixture files as assets and look at the first format of the first video or audio track: one
// compares descriptions across files, the other checks the fields stored in a file. The last test
// needs no file: it fills codec parameters by hand and passes them straight to
// makeFormatDescription. Both helpers go through at(0), so a fixture without such a track throws
// and fails the test instead of reading out of range.
const CMFormatDescription& videoFormat(const Asset& asset) {
    return asset.videoTracks().at(0).formatDescriptions.at(0);
}
const CMFormatDescription& audioFormat(const Asset& asset) {
    return asset.audioTracks().at(0).formatDescriptions.at(0);
}

} // namespace

TEST(FormatDescriptionReader, EqualExactlyWhenSamplesCouldBeCopiedIntoOneStream) {
    Asset base = Asset::open(fixture("gop2_9s.mp4"));
    Asset again = Asset::open(fixture("gop2_9s_again.mp4"));
    Asset otherSettings = Asset::open(fixture("crf_other.mp4"));
    Asset otherRate = Asset::open(fixture("audio44k.mp4"));
    Asset hevc = Asset::open(fixture("hevc.mov"));

    // Two separate objects made from two files, equal by content.
    EXPECT_EQ(videoFormat(base), videoFormat(again));
    EXPECT_EQ(audioFormat(base), audioFormat(again));
    // Same codec and size, another decoder configuration and profile.
    EXPECT_EQ(videoFormat(otherSettings).mediaSubtype(), videoFormat(base).mediaSubtype());
    // The subtypes are the same, so the inequality of the two descriptions has to come from deeper
    // fields such as these configuration bytes.
    EXPECT_NE(videoFormat(otherSettings).content().configuration,
              videoFormat(base).content().configuration);
    EXPECT_NE(videoFormat(otherSettings), videoFormat(base));
    // The very same video stream copied; only the audio rate differs.
    EXPECT_EQ(videoFormat(otherRate), videoFormat(base));
    EXPECT_NE(audioFormat(otherRate), audioFormat(base));
    EXPECT_EQ(audioFormat(otherRate).content().sampleRate, 44100);
    EXPECT_NE(videoFormat(hevc), videoFormat(base));
}

TEST(FormatDescriptionReader, DescribesCodecAndPictureAsStored) {
    struct Case {
        const char* file;
        FourCharCode subtype;
        const char* codec;
        const char* pixelFormat;
    };
    for (const Case& c : {Case{"gop2_9s.mp4", fourCharCode("avc1"), "h264", "yuv420p"},
                          Case{"hevc.mov", fourCharCode("hvc1"), "hevc", "yuv420p"},
                          Case{"intra.mov", fourCharCode("jpeg"), "mjpeg", "yuvj420p"}}) {
        SCOPED_TRACE(c.file);
        Asset asset = Asset::open(fixture(c.file));
        const FormatDescriptionContent& content = videoFormat(asset).content();
        EXPECT_EQ(content.mediaSubtype, c.subtype);
        EXPECT_EQ(codecNameOf(content), c.codec);
        EXPECT_EQ(pixelFormatNameOf(content), c.pixelFormat);
    }
    Asset base = Asset::open(fixture("gop2_9s.mp4"));
    const FormatDescriptionContent& avc = videoFormat(base).content();
    // The avcC record: version 1, then profile, compatibility and level from the SPS.
    ASSERT_GE(avc.configuration.size(), 7u);
    // The size check above ends the test on a short record, so these indexes stay inside it. Byte
    // 2, the compatibility flags, is not compared.
    EXPECT_EQ(avc.configuration[0], 1);
    EXPECT_EQ(avc.configuration[1], avc.profile);
    EXPECT_EQ(avc.configuration[3], avc.level);
    const FormatDescriptionContent& aac = audioFormat(base).content();
    EXPECT_EQ(aac.mediaSubtype, fourCharCode("mp4a"));
    EXPECT_EQ(sampleFormatNameOf(aac), "fltp");
    EXPECT_FALSE(aac.configuration.empty()); // the AudioSpecificConfig
}

// A damaged or newer file may hold numbers its fields' enumerations do not name: each is
// read as "unspecified", the same way every time, so two such files still compare equal.
TEST(FormatDescriptionReader, NumbersNoEnumerationNamesReadAsUnspecified) {
    // Copies the raw bits in, because converting a number outside the enumeration's range would be
    // undefined behaviour in C++. The assertion holds each field to the four bytes of value, so
    // the copy neither overruns it nor leaves part of it unset.
    auto withStored = [](auto& field, int32_t value) {
        static_assert(sizeof field == sizeof value);
        std::memcpy(&field, &value, sizeof value);
    };
    // Puts one number into all the enumeration fields under test at once. Whatever is not set here
    // stays zero from the initializer, the channel mask included.
    auto described = [&](AVMediaType type, int32_t value) {
        AVCodecParameters parameters{};
        parameters.codec_type = type;
        parameters.codec_id = type == AVMEDIA_TYPE_VIDEO ? AV_CODEC_ID_H264 : AV_CODEC_ID_AAC;
        withStored(parameters.color_range, value);
        withStored(parameters.color_primaries, value);
        withStored(parameters.color_trc, value);
        withStored(parameters.color_space, value);
        withStored(parameters.chroma_location, value);
        withStored(parameters.field_order, value);
        withStored(parameters.ch_layout.order, value);
        return makeFormatDescription(parameters);
    };
    // A small, a negative and a very large number (1073741824): a reader that checked only one
    // bound would let some of them through.
    for (const int32_t value : {33, -7, 1 << 30}) {
        SCOPED_TRACE(value);
        // Held by value, since the description it comes from is a temporary that is gone after
        // this statement.
        const FormatDescriptionContent video = described(AVMEDIA_TYPE_VIDEO, value).content();
        EXPECT_EQ(video.colorRange, AVCOL_RANGE_UNSPECIFIED);
        EXPECT_EQ(video.colorPrimaries, AVCOL_PRI_UNSPECIFIED);
        EXPECT_EQ(video.colorTransfer, AVCOL_TRC_UNSPECIFIED);
        EXPECT_EQ(video.colorSpace, AVCOL_SPC_UNSPECIFIED);
        EXPECT_EQ(video.chromaLocation, AVCHROMA_LOC_UNSPECIFIED);
        EXPECT_EQ(video.fieldOrder, AV_FIELD_UNKNOWN);
        // Comparing with 33 each time means that -7 and 1073741824 must give the same description
        // as 33, though the bits stored differ.
        EXPECT_EQ(described(AVMEDIA_TYPE_VIDEO, value), described(AVMEDIA_TYPE_VIDEO, 33));
        const FormatDescriptionContent audio = described(AVMEDIA_TYPE_AUDIO, value).content();
        EXPECT_EQ(audio.channelOrder, AV_CHANNEL_ORDER_UNSPEC);
        EXPECT_EQ(audio.channelMask, 0u);
    }
    // Named values stay as they are.
    EXPECT_EQ(described(AVMEDIA_TYPE_VIDEO, 1).content().chromaLocation, AVCHROMA_LOC_LEFT);
    EXPECT_EQ(described(AVMEDIA_TYPE_VIDEO, 1).content().colorPrimaries, AVCOL_PRI_BT709);
}
