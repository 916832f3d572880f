// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Decoded audio of a media file, read through libavformat and libavcodec directly, for
// checking what an export sounds like without going through our own reader.

#include <filesystem>
#include <vector>

namespace audio_probe {

// The first audio stream's first channel, decoded as the file presents it: priming and
// other samples its edit list hides are left out, as a player leaves them out; a frame
// stamped after the end of the samples before it starts at its time, after silence.
struct Sound {
    int sampleRate = 0;
    double start = 0; // the presentation time of the first sample, in seconds
    std::vector<float> samples;

    double seconds(size_t sample) const { return start + double(sample) / sampleRate; }
};
Sound decodeAudio(const std::filesystem::path& file);

// The times at which a sound rises above `threshold` after at least `quiet` seconds below
// it: the onsets of clicks in silence.
std::vector<double> onsets(const Sound& sound, float threshold = 0.2f, double quiet = 0.1);

} // namespace audio_probe
