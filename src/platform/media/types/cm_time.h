// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <compare>
#include <cstdint>
#include <string>

// A rational media time: value / timescale seconds, with flags for the non-numeric times.
//
// Ordering is total, so times can be sorted and compared without surprises:
//   - times of a lower epoch come before times of a higher epoch;
//   - within an epoch: negative infinity < every numeric time < positive infinity
//     < indefinite < invalid;
//   - numeric times compare exactly by 128-bit cross products, so 1/3 at timescale 3
//     equals 20000/60000, and is greater than 3333/10000;
//   - two invalid times are equal, as are two indefinite or two same-signed infinities.
// The has-been-rounded flag takes no part in ordering or equality.
struct CMTime {
    enum Flag : uint32_t {
        Valid = 1u << 0,
        HasBeenRounded = 1u << 1,
        PositiveInfinity = 1u << 2,
        NegativeInfinity = 1u << 3,
        Indefinite = 1u << 4,
    };

    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    // value / timescale; a timescale of zero or below gives the invalid time.
    static CMTime make(int64_t value, int32_t timescale);
    // The nearest time at the preferred timescale (rounded half away from zero); the
    // has-been-rounded flag is set when it is not exact. NaN gives invalid, ±infinity the
    // infinities. Where the value would not fit 64 bits the timescale is reduced.
    static CMTime fromSeconds(double seconds, int32_t preferredTimescale);
    static CMTime zero() { return make(0, 1); }
    static CMTime invalid() { return {}; }
    static CMTime positiveInfinity() { return {0, 0, Valid | PositiveInfinity, 0}; }
    static CMTime negativeInfinity() { return {0, 0, Valid | NegativeInfinity, 0}; }
    static CMTime indefinite() { return {0, 0, Valid | Indefinite, 0}; }

    // A numeric time needs a positive timescale: one flagged valid without it (built
    // field by field) is invalid, so that no operation divides by it.
    bool isValid() const {
        return (flags & Valid) != 0 &&
               (timescale > 0 || (flags & (PositiveInfinity | NegativeInfinity | Indefinite)) != 0);
    }
    bool isPositiveInfinity() const { return isValid() && (flags & PositiveInfinity) != 0; }
    bool isNegativeInfinity() const { return isValid() && (flags & NegativeInfinity) != 0; }
    bool isIndefinite() const { return isValid() && (flags & Indefinite) != 0; }
    bool hasBeenRounded() const { return (flags & HasBeenRounded) != 0; }
    // Valid and neither infinite nor indefinite.
    bool isNumeric() const;

    // NaN for invalid and indefinite times, ±infinity for the infinities.
    double seconds() const;

    // The same instant at another timescale, rounded half away from zero when it is not
    // exact (and then flagged). Non-numeric times come back unchanged.
    CMTime convertScale(int32_t newTimescale) const;

    // "1/3" style text for messages and debugging; non-numeric times by name.
    std::string description() const;
};

std::strong_ordering operator<=>(const CMTime& lhs, const CMTime& rhs);
bool operator==(const CMTime& lhs, const CMTime& rhs);

// Exact when the result fits a 32-bit timescale and a 64-bit value. Otherwise the
// nearest representable time, flagged as rounded; a result beyond every representable
// time becomes the infinity of its sign. Invalid in, or different epochs: invalid out.
// Opposite infinities give indefinite.
CMTime operator+(const CMTime& lhs, const CMTime& rhs);
CMTime operator-(const CMTime& lhs, const CMTime& rhs);
CMTime operator-(const CMTime& time);

CMTime min(const CMTime& lhs, const CMTime& rhs);
CMTime max(const CMTime& lhs, const CMTime& rhs);
