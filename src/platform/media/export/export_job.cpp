#include "platform/media/export/export_job.h"

#include <algorithm>

void ExportProgress::advance(float fraction) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    float current = m_fraction.load();
    while (fraction > current && !m_fraction.compare_exchange_weak(current, fraction)) {
    }
}
