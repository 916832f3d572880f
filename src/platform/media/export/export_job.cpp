// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/export_job.h"

#include "platform/base/test_pause.h"

#include <algorithm>

// Raises the shared fraction without a lock: a failed exchange reloads `current`, so the loop ends
// once another thread has stored as much or more.
void ExportProgress::advance(float fraction) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    float current = m_fraction.load();
    while (fraction > current && !m_fraction.compare_exchange_weak(current, fraction)) {
    }
    if (fraction >= 0.5f)
        pauseHereIfTestAsks("writing");
}
