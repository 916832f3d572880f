// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handle_types.h"
#include "platform/media/av/media_error.h"
#include "platform/media/input/file_input.h"
#include "platform/media/types/cm_time_range.h"
#include "platform/media/types/format_description.h"
#include "platform/media/types/geometry.h"
#include "platform/media/types/time_base.h"

#include <filesystem>
#include <memory>
#include <vector>

// One track of a media file, as a value: what inspection and the composition need to know
// about it. Times are exact, in the stream's own time base.
struct AssetTrack {
    std::filesystem::path url; // the file the track lies in
    int trackID = -1;          // the stream index in the file
    MediaType mediaType = MediaType::Other;
    TimeBase timeBase; // the stream's time base
    // The presentation range after edit lists: [first presented time, its end).
    CMTimeRange timeRange;
    CGSize naturalSize;                   // stored picture size, before the transform
    CGAffineTransform preferredTransform; // display orientation, as a movie track matrix
    float nominalFrameRate = 0;           // frames per second; 0 for audio
    std::vector<CMFormatDescription> formatDescriptions;
};

// A media file opened read-only over libavformat. Move-only: it owns the open demuxer,
// which the sample reader reads from; its packets come as stored, without a parser. Throws
// MediaError when the file cannot be opened or understood, with the library's own message.
class Asset {
public:
    static Asset open(const std::filesystem::path& url);

    const std::filesystem::path& url() const { return m_url; }
    // In file order; cover-art pictures attached to the file are not video tracks.
    const std::vector<AssetTrack>& videoTracks() const { return m_videoTracks; }
    const std::vector<AssetTrack>& audioTracks() const { return m_audioTracks; }
    // The subtitle and data tracks a copy can carry, in file order: timed text ('tx3g') and
    // a camera's timed metadata (GoPro 'gpmd'). Not a timecode or chapter track, which a
    // copy writes anew.
    const std::vector<AssetTrack>& sideTracks() const { return m_sideTracks; }

    // The demuxer, for readers of this asset's samples, and the file it reads.
    AVFormatContext* formatContext() const { return m_context.get(); }
    FileInput& input() const { return *m_input; }
    // True for the QuickTime/MPEG-4 family, whose demuxer holds a full sample index.
    bool hasSampleIndex() const;

private:
    Asset(std::filesystem::path url, std::unique_ptr<FileInput> input, InputFormatContext context);

    std::filesystem::path m_url;
    std::unique_ptr<FileInput> m_input; // declared first: outlives the demuxer
    InputFormatContext m_context;
    std::vector<AssetTrack> m_videoTracks;
    std::vector<AssetTrack> m_audioTracks;
    std::vector<AssetTrack> m_sideTracks;
};
