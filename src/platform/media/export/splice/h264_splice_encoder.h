// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A few pictures re-encoded to stand among copied H.264 pictures. The run is a sequence of
// its own: it opens with an IDR picture and has no reordering, so it needs no picture around
// it and none needs it. Its parameter sets take an id the copied stream does not use, so one
// sample description holds both streams' sets and the copied pictures stay as stored.

#include "platform/media/av/av_handles.h"
#include "platform/media/bitstream/h264_syntax.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class H264SpliceEncoder {
public:
    // An encoder for pictures like `picture`, decoded from the stream described by `source`
    // (its avcC record in the extradata), with timestamps in `timeBase`; nothing when they
    // cannot be re-encoded to match (no avcC, interlaced, a profile or pixel format libx264
    // lacks, no free parameter set id). Throws MediaError when libx264 fails to start.
    static std::optional<H264SpliceEncoder> open(const AVCodecParameters& source,
                                                 AVRational timeBase, AVRational frameRate,
                                                 const AVFrame& picture);
    // Whether pictures of the stream `source` describes can be matched at all, before any
    // is decoded: what open refuses for the stream alone.
    static bool canMatch(const AVCodecParameters& source);

    // The source's avcC record with this encoder's SPS and PPS added.
    const std::vector<uint8_t>& sampleDescription() const { return m_sampleDescription; }
    uint32_t parameterSetId() const { return m_id; }
    // Whether the encoder takes pictures like this one.
    bool fits(const AVFrame& picture) const;

    // Encodes the pictures (presentation order, timestamps in the time base) as one run:
    // packets in decode order, the NAL units sized as the source's, pts from the pictures,
    // dts left for the caller to place; its IDR picture carries `idrPicId`. Throws
    // MediaError.
    std::vector<Packet> encode(const std::vector<Frame>& pictures, uint32_t idrPicId = 0) const;

    // A run encoded as its pictures come, so that only libx264's own are held: add them in
    // presentation order, then finish for the packets encode would give. Throws MediaError.
    class Run {
    public:
        void add(const AVFrame& picture);
        std::vector<Packet> finish();

    private:
        friend class H264SpliceEncoder;
        Run(const H264SpliceEncoder& encoder, uint32_t idrPicId);
        void drain();

        const H264SpliceEncoder* m_encoder;
        CodecContext m_context;
        uint32_t m_idrPicId;
        Packet m_encoded;
        std::vector<Packet> m_out;
        size_t m_added = 0;
    };
    // The encoder must outlive the run.
    Run startRun(uint32_t idrPicId = 0) const { return Run(*this, idrPicId); }

private:
    struct Settings {
        int width = 0;
        int height = 0;
        int pixelFormat = -1;
        AVRational timeBase{0, 1};
        AVRational frameRate{0, 1};
        AVRational sampleAspectRatio{0, 1};
        int level = 0;
        int vbvMaxRate = 0;    // kbit/s; 0: no limit known
        int vbvBufferSize = 0; // kbit
        const char* profile = nullptr;
        int colorRange = 0;
        int colorPrimaries = 0;
        int colorTransfer = 0;
        int colorSpace = 0;
        int chromaLocation = 0;
    };

    H264SpliceEncoder(Settings settings, uint32_t id, int lengthSize)
        : m_settings(settings), m_id(id), m_lengthSize(lengthSize) {}
    CodecContext openEncoder() const;
    // An IDR slice of the encoder's with that idr_pic_id.
    std::vector<uint8_t> withIdrPicId(std::span<const uint8_t> unit, uint32_t idrPicId) const;

    Settings m_settings;
    uint32_t m_id;
    int m_lengthSize;
    std::vector<uint8_t> m_parameterSets; // the encoder's extradata, to check each run's
    h264::ParameterSets m_sets;           // the same, read
    std::vector<uint8_t> m_sampleDescription;
};
