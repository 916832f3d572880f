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

    for (size_t i = 1; i < clips.size(); ++i) {
        const TrimClip& clip = clips[i];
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
        if (words.empty() && clip.videoFormats != reference.videoFormats)
            words.push_back("video encoding settings");
        if (audioReference && !clip.audioFormats.empty() && clip.audioFormats != *audioReference)
            words.push_back("audio format");
        if (words.empty())
            continue;
        std::string line = "Clip " + std::to_string(i + 1) + " differs in ";
        for (size_t w = 0; w < words.size(); ++w) {
            if (w)
                line += ", ";
            line += words[w];
        }
        lines.push_back(line + ".");
    }
    return lines;
}
