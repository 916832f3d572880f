// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/files/file_access.h"
#include "engine/files/tool_error.h"
#include "engine/inspected_tracks.h"
#include "engine/keyframe_scan.h"
#include "engine/trim_engine.h"
#include "model/translatable.h"
#include "model/video_types.h"
#include "platform/base/cancellation.h"
#include "platform/media/input/asset.h"

namespace fs = std::filesystem;

namespace {

// Opens the file once and passes it along: the tracks are remembered for a later export, then the
// asset is given away to the keyframe scan, whose times, frames and later configurations fill the
// clip. The public entry refuses other extensions first and runs all of this under file access.
TrimClip inspectFile(const fs::path& url, const std::stop_token& stop) {
    const std::string name = url.filename().string();
    Asset asset = Asset::open(url);
    if (asset.videoTracks().empty())
        throw ToolError(name + " contains no readable video.");
    // Must come before the scan, which takes the asset over and leaves nothing here to remember.
    InspectedTracks::remember(url, asset);
    // Copies: the asset is handed on to the keyframe scan.
    const AssetTrack video = asset.videoTracks().front();
    std::vector<CMFormatDescription> audioFormats;
    if (!asset.audioTracks().empty())
        audioFormats = asset.audioTracks().front().formatDescriptions;

    KeyframeScan scan = scanKeyframes(std::move(asset), video, KeyframeRead::Indexed, stop);
    std::vector<CMTime> keyframes = std::move(scan.times);
    // Each later sample description is listed as the first with its own configuration:
    // the demuxer describes only the first in full.
    std::vector<CMFormatDescription> videoFormats = video.formatDescriptions;
    for (std::vector<uint8_t>& configuration : scan.laterConfigurations) {
        // Without a first description there is no content to build the later ones on, so their
        // configurations are dropped.
        if (videoFormats.empty())
            break;
        FormatDescriptionContent content = videoFormats.front().content();
        content.configuration = std::move(configuration);
        videoFormats.emplace_back(std::move(content));
    }
    const CMTime end = video.timeRange.end();
    // The times are ascending, so if the first is not before the end, no range is left to cut.
    if (keyframes.empty() || !(keyframes.front() < end))
        throw ToolError(QT_TRANSLATE_NOOP("ToolError", "No usable video keyframes were found."));
    // The end closes the list as a last cut point: keyframes at 0, 2 and 4 s in a track ending at
    // 5 s become 0, 2, 4, 5. The scan keeps only times before the end, so the order holds and
    // nothing repeats.
    keyframes.push_back(end);

    const FourCharCode codec =
        video.formatDescriptions.empty() ? 0 : video.formatDescriptions.front().mediaSubtype();
    // Copied out first, since the list is moved away among the same constructor arguments.
    const CMTime first = keyframes.front();
    TrimClip clip(url, first, end, std::move(keyframes), codec, video.naturalSize,
                  video.preferredTransform, video.nominalFrameRate, std::move(videoFormats),
                  std::move(audioFormats), first, end);
    clip.frames = std::move(scan.frames);
    return clip;
}

} // namespace

TrimClip TrimEngine::inspect(const fs::path& url, const std::stop_token& stop) {
    if (!videoExtensions().contains(lowerCaseExtension(url)))
        throw ToolError("Unsupported file: " + url.filename().string() +
                        ". Choose MP4, MOV, or M4V.");
    return withFileAccess(url, [&] { return inspectFile(url, stop); });
}
