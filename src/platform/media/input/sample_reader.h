// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/input/asset.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What inspection looks at in one stored sample: timing and flags, never the data.
struct StoredSample {
    CMTime presentationTime; // the sample's pts; invalid when the file gives none
    CMTime decodeTime;       // the sample's dts; invalid when the file gives none
    bool key = false;        // marked as a sync sample
    bool discard = false;    // a lead-in sample before the edit list's start
    int64_t position = -1;   // byte offset in the file, -1 when unknown
    int64_t size = 0;        // in the file, in bytes
    // The decoder configuration of the sample description that starts applying here, when
    // the track switches descriptions (the demuxer hands it over with the sample); else empty.
    std::vector<uint8_t> newConfiguration;
};

// The configuration the demuxer attaches to a packet whose sample description differs
// from the one before; empty when none.
std::vector<uint8_t> newConfigurationOf(const AVPacket& packet);

// The failure of reading a file that ends before the samples its header lists.
MediaError incompleteFileError();

// Reads one track's stored samples in storage order, undecoded; every other stream of
// the asset is skipped by the demuxer. The asset must outlive the reader.
class SampleReader {
public:
    SampleReader(const Asset& asset, const AssetTrack& track);

    // The next sample of the track, or none at the end. Throws MediaError when the file
    // cannot be read further, and when it ends before the samples its header lists.
    std::optional<StoredSample> next();

private:
    AVFormatContext* m_context;
    bool m_indexed;
    int m_streamIndex;
    TimeBase m_timeBase;
    Packet m_packet;
    int64_t m_count = 0; // samples of the track read so far
};
