// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/types/cm_time.h"

// A span of media time: [start, start + duration).
struct CMTimeRange {
    CMTime start;
    CMTime duration;

    static CMTimeRange make(CMTime start, CMTime duration) { return {start, duration}; }
    static CMTimeRange fromStartEnd(CMTime start, CMTime end) { return {start, end - start}; }
    static CMTimeRange invalid() { return {}; }

    CMTime end() const { return start + duration; }
    // Both times valid, the duration not negative and not in an epoch of its own.
    bool isValid() const;
    // Valid with a zero duration.
    bool isEmpty() const;
    // start <= time < end, exactly.
    bool containsTime(const CMTime& time) const;
    // The overlap of two ranges; an empty range at the later start when they do not meet.
    CMTimeRange intersection(const CMTimeRange& other) const;

    friend bool operator==(const CMTimeRange&, const CMTimeRange&) = default;
};
