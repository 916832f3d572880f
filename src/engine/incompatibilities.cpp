// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/trim_engine.h"

#include <cmath>

std::vector<std::string> TrimEngine::incompatibilities(const std::vector<TrimClip>& clips) {
    std::vector<std::string> lines;
    if (clips.empty())
        return lines;
    const TrimClip& reference = clips.front();
    // In audio each clip is compared with the first clip that has audio at all.
    const std::vector<CMFormatDescription>* audioReference = nullptr;
    for (const TrimClip& clip : clips) {
        if (!clip.audioFormats.empty()) {
            audioReference = &clip.audioFormats;
            break;
        }
    }

    for (size_t i = 0; i < clips.size(); ++i) {
        const TrimClip& clip = clips[i];
        // A track that switches sample descriptions cannot be copied into one stream of a
        // single description (its later pictures would decode grey): it is re-encoded, even
        // alone.
        const bool changing = clip.videoFormats.size() > 1;
        if (i == 0) {
            if (changing)
                lines.push_back("Clip 1 uses changing settings.");
            continue;
        }
        std::vector<std::string> words;
        if (clip.codec != reference.codec)
            words.push_back("video codec");
        if (clip.size != reference.size)
            words.push_back("dimensions");
        if (clip.transform != reference.transform)
            words.push_back("orientation");
        if (std::fabs(clip.fps - reference.fps) > 0.01f)
            words.push_back("frame rate");
        // Only reported alone: the other words already explain a different description.
        if (words.empty() && !changing && clip.videoFormats != reference.videoFormats)
            words.push_back("video encoding settings");
        if (audioReference && !clip.audioFormats.empty() && clip.audioFormats != *audioReference)
            words.push_back("audio format");
        if (words.empty() && !changing)
            continue;
        std::string line = "Clip " + std::to_string(i + 1);
        if (!words.empty()) {
            line += " differs in ";
            for (size_t w = 0; w < words.size(); ++w) {
                if (w)
                    line += ", ";
                line += words[w];
            }
        }
        if (changing)
            line += words.empty() ? " uses changing settings" : " and uses changing settings";
        lines.push_back(line + ".");
    }
    return lines;
}
