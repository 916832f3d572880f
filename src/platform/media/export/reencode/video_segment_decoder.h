// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/av/av_handles.h"
#include "platform/media/composition/composition.h"
#include "platform/media/export/export_source.h"

#include <functional>
#include <optional>
#include <string>

// A decoded picture of a video segment and when it shows on the composition's timeline.
struct SegmentPicture {
    Frame frame;
    double time = 0; // seconds
};

// Decodes the pictures of one video segment: reading starts at the sync sample shown at or
// before the start of the segment's range, wherever in a GOP that lies, and stops once
// every picture shown before its end was read; only pictures within the range come out, in
// presentation order.
class VideoSegmentDecoder {
public:
    // Opens the segment's file and seeks. Throws MediaError. `throwIfStopped` is called for
    // every packet fed and picture decoded, those before the range's start too: a start far
    // from a clean sync sample decodes long before its first picture comes out.
    explicit VideoSegmentDecoder(const CompositionSegment& segment,
                                 std::function<void()> throwIfStopped = {});

    // The next picture within the range; none at the end. Throws MediaError, with "End of
    // file" when the range holds no picture at all.
    std::optional<SegmentPicture> next();

private:
    // Feeds the decoder one more packet of the range, or its end; false once all was fed.
    bool feed();
    // Sends the packet read to the decoder.
    bool send();

    std::string m_name;
    std::function<void()> m_throwIfStopped;
    ExportSource m_source;
    CodecContext m_decoder;
    int64_t m_startTs;
    int64_t m_endTs;
    double m_placedStart;
    double m_tick;
    Packet m_packet;
    Frame m_frame;
    bool m_started = false;               // the source was placed at the range
    std::optional<int64_t> m_syncShownAt; // of the sync sample decoding started at
    bool m_fed = false;                   // the decoder was told the end
    int m_pictures = 0;
};
