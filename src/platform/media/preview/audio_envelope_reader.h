// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// The peaks of a clip's sound, one column per step of time: the lowest and the highest
// sample value (from −1 to 1, over every channel) in each column. A column nothing has
// been read for yet holds NaN in both.
struct AudioEnvelope {
    double start = 0;    // seconds at column 0's left edge
    double duration = 0; // seconds across every column
    std::vector<float> low;
    std::vector<float> high;
    bool complete = false; // every column has been read

    size_t columns() const { return low.size(); }
    bool known(size_t column) const { return low[column] == low[column]; }
};

struct AudioEnvelopeRequest {
    std::filesystem::path url;
    double start = 0;    // the span to cover, in seconds of the file's timeline
    double duration = 0; // at least one column's worth
    int columns = 0;
    // Pieces of the span decoded at once, each on a thread of its own with a demuxer of
    // its own; fewer for a short span.
    int segments = 4;
};

struct AudioEnvelopeCallbacks {
    // Called between units of work (a packet) on the reading threads: it may block (to
    // pause) or throw (to stop the read).
    std::function<void()> eachUnit;
    // The envelope read so far, now and then and once at the end, on the calling thread.
    std::function<void(const AudioEnvelope&)> progress;
};

// Reads the envelope of the file's first audio track over the request's span, decoding the
// audio alone: the demuxer skips every other stream's data. Each segment starts one packet
// early, so the decoder has the packet before it (a transform codec's overlap) and the
// first samples it gives come out right; samples before the segment's start are dropped.
// Memory does not grow with the length of the file. None when the file has no audio
// track. Throws MediaError, or what eachUnit throws, or CancellationError when `stop` is
// requested.
std::optional<AudioEnvelope> readAudioEnvelope(const AudioEnvelopeRequest& request,
                                               const AudioEnvelopeCallbacks& callbacks,
                                               std::stop_token stop);
