// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Functions of light read from tables, for the pixel loops of a tone-mapping: a table and a
// linear step between its entries cost a few nanoseconds where pow() costs tens.

// A function over [0, top] in even steps (for signals: PQ and HLG code values, which a
// saturated colour can take beyond 1).
class SignalTable {
public:
    SignalTable(const std::function<double(double)>& function, int steps, double top = 1);
    // Inputs outside [0, top] are taken as its ends. Inline: it runs for every channel.
    float operator()(float signal) const {
        const float at = std::clamp(signal * m_perUnit, 0.0f, m_steps);
        const auto index = static_cast<std::size_t>(at);
        const float fraction = at - static_cast<float>(index);
        return m_values[index] + (m_values[index + 1] - m_values[index]) * fraction;
    }

private:
    std::vector<float> m_values;
    float m_steps;
    float m_perUnit; // steps to a signal of 1
};

// The mantissa bits below the 7 that pick an octave table's entry: the step between two.
constexpr int octaveFractionBits = 16;

// A function over the positive floats from 2^lowest to 2^highest in 128 steps to each
// doubling (for linear light, which spans many doublings and wants as fine a step in the
// shadows as in the highlights), indexed by the float's own exponent and first mantissa bits.
// Below the range (and for NaN) it gives `below`; above it, its value at the top.
class OctaveTable {
public:
    OctaveTable(const std::function<double(double)>& function, int lowest, int highest,
                float below);
    OctaveTable() = default;
    float operator()(float linear) const {
        const uint32_t bits = std::clamp(std::bit_cast<uint32_t>(linear), m_firstBits, m_lastBits);
        const uint32_t index = (bits >> octaveFractionBits) - m_firstIndex;
        const float fraction = static_cast<float>(bits & ((1u << octaveFractionBits) - 1)) *
                               (1.0f / (1 << octaveFractionBits));
        const float value = m_values[index] + (m_values[index + 1] - m_values[index]) * fraction;
        return linear >= m_lowest ? value : m_below;
    }

private:
    std::vector<float> m_values;
    uint32_t m_firstIndex = 0;
    uint32_t m_firstBits = 0;
    uint32_t m_lastBits = 0;
    float m_lowest = 0;
    float m_below = 0;
};
