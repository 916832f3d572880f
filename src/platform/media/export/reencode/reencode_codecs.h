// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/export/reencode/output_video.h"

#include <string>

// The codecs of a re-encoding export: decoders for the source tracks, and the H.264 (or
// HEVC) and AAC encoders of the output, set up so that the frames each one keeps in flight stay few
// whatever the number of cores. Every function throws MediaError.

constexpr int reencodedSampleRate = 48000;
constexpr AVRational reencodedSampleTimeBase{1, reencodedSampleRate};

// A decoder for the stream; `name` (the file's) goes into its errors.
CodecContext openDecoder(const AVStream* stream, const std::string& name);

// One frame per `frameDuration`, tagged (in the bitstream and the container) with the
// output's colour: for SDR libx264, CRF 18, preset medium, High profile, yuv420p; for HDR
// kept libx265, CRF 20, preset medium, Main 10, yuv420p10le, with the mastering display and
// content light in its SEI. `globalHeader` when the container keeps the parameter sets out
// of the stream.
CodecContext openVideoEncoder(int width, int height, AVRational frameDuration, bool globalHeader,
                              const OutputVideo& output);

// AAC-LC at 48 kHz and 192 kb/s in the default layout of `channels`.
CodecContext openAudioEncoder(int channels, bool globalHeader);

// The processors this process may run on (fewer than the machine's under an affinity mask
// or a CPU set).
int usableProcessors();
