/*
 * Closes output contexts and allocates packets and frames, turning a null from FFmpeg into a
 * MediaError.
 */
#include "platform/media/av_handles.h"

void OutputFormatDeleter::operator()(AVFormatContext* context) const {
    // Formats with AVFMT_NOFILE have no pb of ours to close; the context is read here, so it is
    // freed last.
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context->pb);
    avformat_free_context(context);
}

Packet makePacket() {
    Packet packet(av_packet_alloc());
    if (!packet)
        throw MediaError("Couldn’t allocate a packet", AVERROR(ENOMEM));
    return packet;
}

Frame makeFrame() {
    Frame frame(av_frame_alloc());
    if (!frame)
        throw MediaError("Couldn’t allocate a frame", AVERROR(ENOMEM));
    return frame;
}
