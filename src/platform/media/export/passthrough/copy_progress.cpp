// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/passthrough/copy_progress.h"

#include <algorithm>

// Turns seconds re-encoded and seconds written into one weighted fraction of the export's
// progress. The constructor fixes both totals; startReencoded and reencodedUpTo move the first
// part, written the second, and each ends in report.
CopyProgress::CopyProgress(const Composition& composition, ExportProgress& progress)
    : m_progress(progress), m_duration(std::max(composition.timeRange().duration.seconds(), 0.0)) {
    if (const CompositionTrack* video = composition.videoTrack())
        for (const CompositionSegment& segment : video->segments())
            if (segment.samples == SegmentSamples::Reencoded)
                m_toReencode += std::max(segment.sourceRange.duration.seconds(), 0.0);
}

void CopyProgress::startReencoded(double seconds) {
    // Credits the previous segment with its full length, even if its last reported picture fell
    // short; the first call adds zero.
    m_reencodedBefore += m_currentLength;
    m_currentLength = std::max(seconds, 0.0);
    m_reencodedWithin = 0;
    report();
}

void CopyProgress::reencodedUpTo(double seconds) {
    m_reencodedWithin = std::clamp(seconds, 0.0, m_currentLength);
    report();
}

void CopyProgress::written(double seconds) {
    // Writing starts once every re-encoded segment is made.
    m_reencodedBefore = m_toReencode;
    m_currentLength = m_reencodedWithin = 0;
    m_written = std::clamp(seconds, 0.0, m_duration);
    report();
}

void CopyProgress::report() {
    // With 2 s to re-encode in a 60 s composition, the total is 2 * 150 + 60 = 360, so re-encoding
    // fills the bar to 300 / 360, about 0.83.
    const double total = m_toReencode * reencodeCost + m_duration;
    if (total <= 0)
        return;
    const double reencoded = std::min(m_reencodedBefore + m_reencodedWithin, m_toReencode);
    m_progress.advance(static_cast<float>((reencoded * reencodeCost + m_written) / total));
}
