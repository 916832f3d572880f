// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/export/reencode_layout.h"

#include <algorithm>
#include <cmath>

// Works out the geometry and timing of a re-encoded export: the frame size and rate come from one
// clip, and each clip is then scaled to fit that frame and centred in it. Widths are first
// corrected for non-square pixels, with a missing or non-positive ratio counting as square. The
// size and the placement both start from the same displayed box, so they agree on a clip's shape.
double pixelAspect(const TrimClip& clip) {
    if (clip.videoFormats.empty())
        return 1;
    const FormatDescriptionContent& format = clip.videoFormats.front().content();
    if (format.sampleAspectNum <= 0 || format.sampleAspectDen <= 0)
        return 1;
    return static_cast<double>(format.sampleAspectNum) / format.sampleAspectDen;
}

CGRect displayedBox(const TrimClip& clip) {
    return clip.transform.apply(
        CGRect::make(0, 0, clip.size.width * pixelAspect(clip), clip.size.height));
}

CGSize outputFrameSize(const TrimClip& first) {
    const CGRect box = displayedBox(first);
    // Rounds down to an even number, at least 2: 1081 gives 1080, and 1 gives 2.
    auto even = [](double side) {
        const double doubled = 2 * std::floor(side * 0.5);
        return doubled >= 2 ? doubled : 2.0;
    };
    return {even(box.width()), even(box.height())};
}

CMTime outputFrameDuration(float fps) {
    // NaN fails the comparison and counts as slow too.
    const double rate = fps >= 1.0f ? static_cast<double>(fps) : 1.0;
    // Counted in 1/60000 s, so 25 fps lasts 2400 units.
    return CMTime::fromSeconds(1.0 / rate, 60000);
}

CGAffineTransform layerTransform(const TrimClip& clip, const CGSize& renderSize) {
    const CGRect box = displayedBox(clip);
    const double w = box.width();
    const double h = box.height();
    // The smaller ratio fits the whole picture: 1080x1920 in a 1920x1080 frame scales by 0.5625 to
    // 607.5 wide, leaving 656.25 on either side.
    const double scale = std::min(renderSize.width / w, renderSize.height / h);
    // Stored pixels are widened to their shown shape first: the track matrix applies to
    // the picture as shown.
    CGAffineTransform m =
        CGAffineTransform::concat(CGAffineTransform::scale(pixelAspect(clip), 1), clip.transform);
    // A rotation can put the box at negative coordinates, so its corner moves to the origin before
    // scaling; the centring offsets count on that.
    m = CGAffineTransform::concat(m, CGAffineTransform::translation(-box.minX(), -box.minY()));
    m = CGAffineTransform::concat(m, CGAffineTransform::scale(scale, scale));
    m = CGAffineTransform::concat(
        m, CGAffineTransform::translation((renderSize.width - scale * w) * 0.5,
                                          (renderSize.height - scale * h) * 0.5));
    return m;
}

VideoCompositionInstruction clipInstruction(const TrimClip& clip, const CGSize& renderSize,
                                            int videoTrackID, const CMTime& at,
                                            const CMTime& duration) {
    VideoCompositionLayerInstruction layer(videoTrackID);
    layer.setTransform(layerTransform(clip, renderSize), at);
    return {CMTimeRange::make(at, duration), {layer}};
}
