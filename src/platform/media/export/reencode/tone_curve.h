// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/media/export/reencode/light_tables.h"

// The light of one display in the light of another: BT.2390's EETF, the Hermite knee in the
// PQ domain that leaves everything below the knee as it was and rolls the rest off towards
// the target's peak, so that the source's brightest still lands below it, each highlight
// still brighter than the one below. Blacks are taken as 0 cd/m² on both displays, so the
// curve's black lift is nil. Light above the source's stated peak lands on the target's.
class ToneCurve {
public:
    // Peaks in cd/m²; a source no brighter than the target is left alone (and only clipped
    // at the target's peak).
    ToneCurve(double sourcePeak, double targetPeak);

    // The light, in cd/m², that `light` (cd/m²) is shown at on the target: the curve itself.
    double map(double light) const;

    // How much a pixel whose brightest channel is `linear` is scaled, with `linear` in units
    // of `unit` cd/m² (the tone-mapper's white), from a table (a fraction of a per cent off
    // the curve): mapped light over light, 1 below the knee.
    float gain(float linear) const { return m_gains(linear); }

    // Builds that table; until then gain() must not be called.
    void tabulate(double unit);

private:
    double m_sourcePq;
    double m_targetPeak;
    double m_maxLum; // the target's peak on the curve's normalised PQ scale
    double m_kneeStart;
    OctaveTable m_gains;
};

// SMPTE ST 2084 (PQ): the signal in [0, 1] of a light in cd/m² (up to 10000), and back.
double pqFromLight(double light);
double lightFromPq(double signal);
