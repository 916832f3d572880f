// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/tone_curve.h"

#include <algorithm>
#include <cmath>

namespace {

// Converts light to a PQ signal and back, and uses the pair to press highlights under a target's
// peak. The constructor fixes the knee on a scale where the source's peak is 1, map() evaluates
// the curve, and tabulate() samples it as gains.
constexpr double pqPeak = 10000;
constexpr double m1 = 2610.0 / 16384;
constexpr double m2 = 2523.0 / 4096 * 128;
constexpr double c1 = 3424.0 / 4096;
constexpr double c2 = 2413.0 / 4096 * 32;
constexpr double c3 = 2392.0 / 4096 * 32;

// The table of gains runs from 2^-16 to 2^7 of the tone-mapper's white, beyond PQ's range;
// below, the curve is identity.
constexpr int lowestOctave = -16;
constexpr int highestOctave = 7;

} // namespace

double pqFromLight(double light) {
    const double y = std::pow(std::clamp(light / pqPeak, 0.0, 1.0), m1);
    return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

double lightFromPq(double signal) {
    const double e = std::pow(std::clamp(signal, 0.0, 1.0), 1 / m2);
    // Signals below the one for zero light would give a negative base, and so NaN, without the
    // max.
    return pqPeak * std::pow(std::max(e - c1, 0.0) / (c2 - c3 * e), 1 / m1);
}

// With equal peaks m_maxLum is 1 and the knee 1.5 - 0.5 = 1, which e1, capped at 1, cannot pass;
// so map() never divides by 1 - m_kneeStart = 0.
ToneCurve::ToneCurve(double sourcePeak, double targetPeak)
    : m_sourcePq(pqFromLight(std::max(sourcePeak, targetPeak))), m_targetPeak(targetPeak),
      m_maxLum(pqFromLight(targetPeak) / m_sourcePq), m_kneeStart(1.5 * m_maxLum - 0.5) {}

double ToneCurve::map(double light) const {
    // Written as a negation so that NaN gives 0 too.
    if (!(light > 0))
        return 0;
    const double e1 = std::min(pqFromLight(light) / m_sourcePq, 1.0);
    double e2 = e1;
    if (e1 > m_kneeStart) {
        const double t = (e1 - m_kneeStart) / (1 - m_kneeStart);
        const double t2 = t * t;
        const double t3 = t2 * t;
        // Runs from m_kneeStart at t = 0, with slope 1 to join the straight part smoothly, to
        // m_maxLum at t = 1, where it is flat.
        e2 = (2 * t3 - 3 * t2 + 1) * m_kneeStart + (t3 - 2 * t2 + t) * (1 - m_kneeStart) +
             (-2 * t3 + 3 * t2) * m_maxLum;
    }
    return std::min(lightFromPq(e2 * m_sourcePq), m_targetPeak);
}

void ToneCurve::tabulate(double unit) {
    m_gains = OctaveTable([&](double linear) { return map(linear * unit) / (linear * unit); },
                          lowestOctave, highestOctave, 1);
}
