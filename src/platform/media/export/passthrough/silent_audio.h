// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"

#include <cstdint>
#include <memory>

// Silence encoded as samples that decode under a source track's own sample description:
// what stands for the sound of a copy whose ranges have none, so that the file still has
// the track (the muxer writes none without samples) and a join with a clip of that source
// lines up and reads as alike. Only where this build's encoder of the codec makes exactly
// the source's decoder configuration (FFmpeg's AAC encoder for AAC-LC from FFmpeg, whose
// configuration holds the profile, rate and channels alone).
class SilentAudio {
public:
    // Silence lasting `duration` ticks of `timeBase`; null when the encoder cannot match
    // the source's description.
    static std::unique_ptr<SilentAudio> open(const AVCodecParameters& source, AVRational timeBase,
                                             int64_t duration);

    // The next packet, timestamps in `timeBase` from zero (the encoder's priming before
    // it, which the container's edit list hides); false after the last.
    bool next(AVPacket* packet);

private:
    SilentAudio(CodecContext encoder, AVRational timeBase, int64_t samples);

    CodecContext m_encoder;
    AVRational m_timeBase;
    int64_t m_samplesLeft; // still to be handed to the encoder
    int64_t m_nextPts = 0; // of the next frame, in samples
    bool m_flushed = false;
};
