// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mastering_display_metadata.h>
}

// What an HDR track says of the display it was graded on ('mdcv', SMPTE ST 2086) and of its
// brightest pixels ('clli', MaxCLL and MaxFALL), as its container carries them.
struct HdrMetadata {
    std::optional<AVMasteringDisplayMetadata> display;
    std::optional<AVContentLightMetadata> contentLight;
};

HdrMetadata hdrMetadataOf(const AVStream* stream);

// The light of a track's brightest, in cd/m², that a tone-mapping rolls off from: for PQ the
// mastering display's peak, else the content's brightest pixel, else 1000 cd/m² (what most
// PQ video is graded for); HLG's nominal peak for HLG.
double hdrPeakLight(const HdrMetadata& metadata, int transfer);

// The same in x265's own options ("master-display=G(x,y)B(x,y)R(x,y)WP(x,y)L(max,min)" and
// "max-cll=MaxCLL,MaxFALL", joined by ':'), so that the stream's SEI says it too; empty when
// there is nothing to say.
std::string x265HdrOptions(const HdrMetadata& metadata);

// Gives `stream` the metadata as side data, which the MP4 and QuickTime writers store.
// Throws MediaError.
void addHdrMetadata(AVStream* stream, const HdrMetadata& metadata);
