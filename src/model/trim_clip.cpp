// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/trim_clip.h"

#include <cmath>
#include <utility>

// Builds a clip record from values taken as given, with no check of their order, and measures its
// trim and searches its keyframes. `frames` and `exact` are not parameters, so a new clip starts
// with no frames and with `exact` false.
TrimClip::TrimClip(std::filesystem::path url, CMTime first, CMTime last,
                   std::vector<CMTime> keyframes, FourCharCode codec, CGSize size,
                   CGAffineTransform transform, float fps,
                   std::vector<CMFormatDescription> videoFormats,
                   std::vector<CMFormatDescription> audioFormats, CMTime start, CMTime end)
    : url(std::move(url)), first(first), last(last), keyframes(std::move(keyframes)), codec(codec),
      size(size), transform(transform), fps(fps), videoFormats(std::move(videoFormats)),
      audioFormats(std::move(audioFormats)), start(start), end(end) {}

double TrimClip::length() const {
    return (end - start).seconds();
}

std::optional<CMTime> TrimClip::closestKeyframe(double t, SecondsRange within) const {
    const CMTime* best = nullptr;
    double bestDistance = 0;
    for (const CMTime& keyframe : keyframes) {
        double seconds = keyframe.seconds();
        // NaN fails both comparisons, so an invalid time is never a candidate.
        if (!(within.lower <= seconds && seconds <= within.upper))
            continue;
        double distance = std::fabs(seconds - t);
        // Strictly less, so the first of two equally near keyframes stays: with keyframes at 2 s
        // and 4 s and t = 3, both are 1 s away and 2 s is kept. The null test lets the first
        // candidate in.
        if (best == nullptr || distance < bestDistance) {
            best = &keyframe;
            bestDistance = distance;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    return *best;
}
