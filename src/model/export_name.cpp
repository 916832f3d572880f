// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/export_name.h"

#include "model/video_types.h"

namespace {

// Builds the suggested name from stem and suffix, shortening only the stem so the ending stays
// whole; this helper spots UTF-8 bytes that continue a character.
bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string suggestedExportFileName(const std::filesystem::path& firstClip, size_t clipCount) {
    const std::string suffix = std::string(clipCount == 1 ? " Trimmed." : " Joined.") +
                               (lowerCaseExtension(firstClip) == "mov" ? "mov" : "mp4");
    std::string stem = firstClip.stem().string();
    if (stem.size() + suffix.size() > maximumFileNameBytes) {
        // Cut where a character starts, so no character is left half.
        size_t cut = maximumFileNameBytes - suffix.size();
        // With " Trimmed.mp4" (12 bytes) the cut starts at 243, inside the too long stem; if byte
        // 243 continues a character begun at 242, 242 bytes stay.
        while (cut > 0 && isContinuationByte(stem[cut]))
            --cut;
        stem.resize(cut);
    }
    return stem + suffix;
}
