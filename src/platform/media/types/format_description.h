// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A four-character code such as 'avc1', packed big-endian as in the file.
using FourCharCode = uint32_t;

constexpr FourCharCode fourCharCode(const char (&code)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}
// "avc1"; bytes outside printable ASCII are shown as '.'.
std::string fourCharCodeText(FourCharCode code);

// Subtitles are timed text; data tracks hold timed metadata (a camera's sensor readings).
enum class MediaType { Video, Audio, Subtitle, Data, Other };

// Everything about a track's format that decides whether its samples can be copied into
// one stream with another track's: two descriptions are equal exactly when these are.
// Integer fields hold the media library's own enumerations (codec id, pixel and sample
// formats, colour properties); -1 or 0 where a field does not apply.
struct FormatDescriptionContent {
    MediaType mediaType = MediaType::Other;
    FourCharCode mediaSubtype = 0;
    int codecId = 0;
    std::vector<uint8_t> configuration; // decoder configuration record (avcC, hvcC, esds…)
    int profile = -1;
    int level = -1;
    // Video.
    int width = 0;
    int height = 0;
    int pixelFormat = -1;
    int colorRange = 0;
    int colorPrimaries = 0;
    int colorTransfer = 0;
    int colorSpace = 0;
    int chromaLocation = 0;
    int fieldOrder = 0;
    int sampleAspectNum = 0; // pixel aspect ratio; 0/1 when unknown
    int sampleAspectDen = 1;
    // Audio.
    int sampleRate = 0;
    int channelCount = 0;
    int channelOrder = 0; // how the channels are named (native mask, custom, unspecified)
    uint64_t channelMask = 0;
    int sampleFormat = -1;
    int frameSize = 0;

    friend bool operator==(const FormatDescriptionContent&,
                           const FormatDescriptionContent&) = default;
};

// A shared, immutable description of a track's media format, compared by content.
class CMFormatDescription {
public:
    explicit CMFormatDescription(FormatDescriptionContent content);

    MediaType mediaType() const { return m_content->mediaType; }
    FourCharCode mediaSubtype() const { return m_content->mediaSubtype; }
    const FormatDescriptionContent& content() const { return *m_content; }

    friend bool operator==(const CMFormatDescription& lhs, const CMFormatDescription& rhs) {
        return lhs.m_content == rhs.m_content || *lhs.m_content == *rhs.m_content;
    }

private:
    std::shared_ptr<const FormatDescriptionContent> m_content;
};
