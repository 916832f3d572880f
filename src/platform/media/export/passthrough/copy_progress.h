// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/composition/composition.h"
#include "platform/media/export/export_job.h"

// The progress of a copy whose video has re-encoded segments (exact cuts). Those are made
// before the header is written and cost far more per second than copying stored samples,
// so the bar gives them about the share of the time they take, then moves on through the
// writing.
class CopyProgress {
public:
    // In the time a second of pictures is decoded and encoded again, about this many
    // seconds of a track are copied (measured on 1080p30 at 15 Mbit/s: 180).
    static constexpr double reencodeCost = 150;

    // The video segments of `composition` marked re-encoded are the ones made beforehand.
    CopyProgress(const Composition& composition, ExportProgress& progress);

    // The next re-encoded segment, `seconds` long, is being made; the one before is done.
    void startReencoded(double seconds);
    // The pictures of that segment are made up to `seconds` into it.
    void reencodedUpTo(double seconds);
    // Everything up to `seconds` of the composition's timeline is written.
    void written(double seconds);

private:
    void report();

    ExportProgress& m_progress;
    double m_duration = 0;        // seconds to write
    double m_toReencode = 0;      // seconds of the segments to re-encode
    double m_reencodedBefore = 0; // seconds of the segments done
    double m_currentLength = 0;   // of the segment being made
    double m_reencodedWithin = 0; // seconds of it made
    double m_written = 0;
};
