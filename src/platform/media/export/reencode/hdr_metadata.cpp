// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/hdr_metadata.h"

#include "platform/media/av/media_error.h"
#include "platform/media/export/reencode/tone_mapping.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Most PQ video is graded on a 1000 cd/m² display.
constexpr double usualPqPeak = 1000;
// x265 takes chromaticities in 0.00002 units and luminance in 0.0001 cd/m².
constexpr double chromaticityUnits = 50000;
constexpr double luminanceUnits = 10000;

// Converts to whole units, rounding to the nearest: a chromaticity of 0.3127 becomes 15635, and
// 1000 cd/m² becomes 10000000. A zero denominator gives 0 instead of a division by zero.
long scaled(AVRational value, double units) {
    return value.den != 0 ? std::lround(av_q2d(value) * units) : 0;
}

std::string point(const AVRational (&xy)[2]) {
    return "(" + std::to_string(scaled(xy[0], chromaticityUnits)) + "," +
           std::to_string(scaled(xy[1], chromaticityUnits)) + ")";
}

template <typename Data>
std::optional<Data> sideData(const AVStream* stream, AVPacketSideDataType type) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, type, &size);
    // An entry smaller than the structure counts as absent, so the copy below never reads past its
    // end. Copying also leaves the result independent of the stream's memory.
    if (data == nullptr || size < sizeof(Data))
        return std::nullopt;
    Data value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <typename Data>
void addSideData(AVStream* stream, AVPacketSideDataType type, const Data& value) {
    // The stream owns the new entry, so `value` needn't outlive the call.
    uint8_t* data = av_stream_new_side_data(stream, type, sizeof value);
    if (data == nullptr)
        throw MediaError("Couldn’t write the new video", AVERROR(ENOMEM));
    std::memcpy(data, &value, sizeof value);
}

} // namespace

HdrMetadata hdrMetadataOf(const AVStream* stream) {
    HdrMetadata metadata{
        sideData<AVMasteringDisplayMetadata>(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA),
        sideData<AVContentLightMetadata>(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL)};
    // An entry with neither primaries nor luminance says nothing about the display. Dropping it
    // keeps addHdrMetadata from passing an empty one on.
    if (metadata.display && !metadata.display->has_primaries && !metadata.display->has_luminance)
        metadata.display.reset();
    return metadata;
}

// The peak in cd/m². HLG has a fixed one; otherwise the mastering display's maximum comes first,
// then MaxCLL, then the usual value. A display maximum of 0 falls through, so with a MaxCLL of 600
// the result is 600.
double hdrPeakLight(const HdrMetadata& metadata, int transfer) {
    if (transfer == AVCOL_TRC_ARIB_STD_B67)
        return hlgNominalPeak;
    if (metadata.display && metadata.display->has_luminance) {
        const double peak = av_q2d(metadata.display->max_luminance);
        if (peak > 0)
            return peak;
    }
    if (metadata.contentLight && metadata.contentLight->MaxCLL > 0)
        return metadata.contentLight->MaxCLL;
    return usualPqPeak;
}

std::string x265HdrOptions(const HdrMetadata& metadata) {
    std::string options;
    // The master-display option has fields for both chromaticities and luminance, so a display
    // that gives just one of them is left out whole. The light levels below are still written.
    if (metadata.display && metadata.display->has_primaries && metadata.display->has_luminance) {
        const AVMasteringDisplayMetadata& display = *metadata.display;
        // The library lists the primaries red, green, blue; x265 wants green, blue, red.
        options = "master-display=G" + point(display.display_primaries[1]) + "B" +
                  point(display.display_primaries[2]) + "R" + point(display.display_primaries[0]) +
                  "WP" + point(display.white_point) + "L(" +
                  std::to_string(scaled(display.max_luminance, luminanceUnits)) + "," +
                  std::to_string(scaled(display.min_luminance, luminanceUnits)) + ")";
    }
    if (metadata.contentLight) {
        // The colon separates two x265 options, so it is added only if master-display was written.
        // Levels of 1000 and 400 alone give "max-cll=1000,400".
        if (!options.empty())
            options += ":";
        options += "max-cll=" + std::to_string(metadata.contentLight->MaxCLL) + "," +
                   std::to_string(metadata.contentLight->MaxFALL);
    }
    return options;
}

// Each part is written only if present, so a stream without HDR metadata gains no entries. These
// are the same two entries that hdrMetadataOf reads.
void addHdrMetadata(AVStream* stream, const HdrMetadata& metadata) {
    if (metadata.display)
        addSideData(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, *metadata.display);
    if (metadata.contentLight)
        addSideData(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, *metadata.contentLight);
}
