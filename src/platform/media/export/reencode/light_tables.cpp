// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/export/reencode/light_tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// Samples the given function once, in double precision, into float entries that the lookups blend
// in neighbouring pairs. Both tables end in a repeated entry, so a lookup at the top needs no
// branch.
SignalTable::SignalTable(const std::function<double(double)>& function, int steps, double top)
    : m_values(static_cast<size_t>(steps) + 2), m_steps(static_cast<float>(steps)),
      m_perUnit(static_cast<float>(steps / top)) {
    for (int i = 0; i <= steps; ++i)
        m_values[static_cast<size_t>(i)] = static_cast<float>(function(i * top / steps));
    // At the top the index is `steps` and the lookup still reads the entry after it.
    m_values.back() = m_values[static_cast<size_t>(steps)];
}

OctaveTable::OctaveTable(const std::function<double(double)>& function, int lowest, int highest,
                         float below)
    : m_firstIndex(std::bit_cast<uint32_t>(std::ldexp(1.0f, lowest)) >> octaveFractionBits),
      m_firstBits(std::bit_cast<uint32_t>(std::ldexp(1.0f, lowest))),
      m_lastBits(std::bit_cast<uint32_t>(std::ldexp(1.0f, highest))),
      m_lowest(std::ldexp(1.0f, lowest)), m_below(below) {
    // Both ends count: from 2^0 to 2^1 the indices run from 16256 to 16384, 129 entries.
    const uint32_t entries = (m_lastBits >> octaveFractionBits) - m_firstIndex + 1;
    m_values.resize(entries + 1);
    // Putting the index back above 16 zero bits gives the entry's exact input: after 1.0 comes
    // 1.0078125.
    for (uint32_t i = 0; i < entries; ++i)
        m_values[i] = static_cast<float>(
            function(std::bit_cast<float>((m_firstIndex + i) << octaveFractionBits)));
    m_values[entries] = m_values[entries - 1];
}
