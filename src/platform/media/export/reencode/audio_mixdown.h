// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/composition/composition.h"
#include "platform/media/export/reencode/encoder_output.h"
#include "platform/media/export/reencode/stage_pipeline.h"

#include <cstdint>

// The audio of a re-encoded export: each segment's audio decoded, cut to its range and
// resampled to the encoder's format, with silence wherever the timeline has no audio, so
// that every segment lasts exactly as long as its range and later ones stay in sync.
class AudioMixdown {
public:
    explicit AudioMixdown(EncoderOutput& output);

    // Silence up to the output sample `position`.
    void silenceUntil(int64_t position);
    // The segment's audio at its place on the timeline. Looks at `pipeline` once per
    // packet. Throws MediaError.
    void segment(const CompositionSegment& segment, const StagePipeline& pipeline);
    // Encodes what is left, the last frame shorter when the encoder allows it.
    void finish();

private:
    int channels() const;
    int frameSize() const;
    Frame samplesFrame(int count) const;
    void append(uint8_t** data, int count);
    // The encoder takes whole frames only.
    void pump(bool final);

    EncoderOutput& m_output;
    AVCodecContext* m_encoder;
    AudioFifo m_fifo;
    int64_t m_written = 0;
    int64_t m_sent = 0;
};
