// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What the ffprobe command line reports about a file, for checking our own reader against
// a tool that shares none of its code paths.

struct ProbedPacket {
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t pos = -1;
    bool key = false;
    bool discard = false;
};

struct ProbedStream {
    int index = -1;
    std::string codecType; // "video", "audio"
    std::string codecTag;  // "avc1"
    int timeBaseNum = 0;
    int timeBaseDen = 0;
    int64_t startPts = 0;
    int64_t durationTs = 0;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int frameRateNum = 0; // average frame rate
    int frameRateDen = 0;
    bool attachedPicture = false;
    std::vector<int64_t> displayMatrix; // nine entries when the stream has one
};

// Every stream of the file, in file order.
std::vector<ProbedStream> probeStreams(const std::filesystem::path& file);

// The packets of one stream in storage order (`selector` as ffprobe's -select_streams).
std::vector<ProbedPacket> probePackets(const std::filesystem::path& file,
                                       const std::string& selector);
