/*
 * Raises an export's shared progress without a lock, never letting it fall back.
 */
#include "platform/media/export_job.h"

#include <algorithm>

void ExportControl::advance(float fraction) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    float current = m_progress.load();
    // A failed exchange reloads `current`, so the loop ends once another thread has stored as
    // much.
    while (fraction > current && !m_progress.compare_exchange_weak(current, fraction)) {
    }
}
