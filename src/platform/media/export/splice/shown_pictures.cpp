// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/splice/shown_pictures.h"

#include "platform/base/cancellation.h"
#include "platform/media/bitstream/h264_avcc.h"

#include <algorithm>

namespace {

// A packet stored without a presentation time is looked up in `wanted` by its decode time.
int64_t presentationTime(const AVPacket* packet) {
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

} // namespace

void forEachShownPicture(const AVStream* stream, const std::vector<Packet>& packets,
                         const std::set<int64_t>& wanted, const std::string& name,
                         const std::function<void(Frame)>& take, const std::stop_token& stop) {
    const AVCodecParameters& parameters = *stream->codecpar;
    // Stays 0 for a track that is not H.264 or whose extradata yields no length size.
    const int lengthSize =
        parameters.codec_id == AV_CODEC_ID_H264 && parameters.extradata_size > 0
            ? h264::avcCLengthSize(
                  {parameters.extradata, static_cast<size_t>(parameters.extradata_size)})
                  .value_or(0)
            : 0;
    // One thread: a GOP's worth of pictures does not repay a thread's picture pool.
    const CodecContext decoder = openDecoder(stream, name, 1);
    Frame frame = makeFrame();
    // Empties the decoder after each packet, until it asks for more input (EAGAIN) or, once
    // flushed, has nothing left (EOF); any other error throws.
    const auto drain = [&] {
        for (;;) {
            const int status = avcodec_receive_frame(decoder.get(), frame.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            checkAv(status, name);
            // A wanted picture that decoded with errors is dropped here, which is how a caller can
            // get fewer pictures than it asked for.
            if (wanted.count(frame->best_effort_timestamp) != 0 && !frame->decode_error_flags) {
                Frame picture = makeFrame();
                // The move leaves `frame` empty for the next receive and gives `take` sole
                // ownership of the picture.
                av_frame_move_ref(picture.get(), frame.get());
                take(std::move(picture));
            } else {
                av_frame_unref(frame.get());
            }
        }
    };
    for (const Packet& packet : packets) {
        throwIfCancelled(stop);
        // An unwanted picture may be skipped only if nothing refers to it: leaving out a reference
        // would spoil the wanted pictures predicted from it.
        if (wanted.count(presentationTime(packet.get())) == 0 &&
            h264::isUnreferencedPicture({packet->data, static_cast<size_t>(packet->size)},
                                        lengthSize))
            continue;
        checkAv(avcodec_send_packet(decoder.get(), packet.get()), name);
        drain();
    }
    // The null packet flushes the decoder; pictures it still holds back for reordering come out
    // only in the drain after it.
    checkAv(avcodec_send_packet(decoder.get(), nullptr), name);
    drain();
}

std::vector<Frame> decodeShownPictures(const AVStream* stream, const std::vector<Packet>& packets,
                                       const std::set<int64_t>& wanted, const std::string& name,
                                       const std::stop_token& stop) {
    std::vector<Frame> shown;
    forEachShownPicture(
        stream, packets, wanted, name, [&](Frame picture) { shown.push_back(std::move(picture)); },
        stop);
    // The decoder's order is presentation order only for a stream that states its reordering, so
    // the pictures are sorted for the others.
    std::sort(shown.begin(), shown.end(), [](const Frame& a, const Frame& b) {
        return a->best_effort_timestamp < b->best_effort_timestamp;
    });
    return shown;
}
