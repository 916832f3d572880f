// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/media/types/cm_time.h"

#include "platform/media/types/int128.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Times are kept as value/timescale fractions, and products of the two are widened to 128 bits, so
// nothing is lost until a result is narrowed again. Operators settle the invalid, indefinite and
// infinite cases by flag first, which leaves positive timescales for the arithmetic. Sums are put
// over a common timescale and narrowed by fromRational, and subtraction adds the negated right
// side. Comparison goes by epoch, then kindRank, then cross products; equality, min and max all
// rest on it.
constexpr Int128 int64Max = std::numeric_limits<int64_t>::max();
constexpr Int128 int64Min = std::numeric_limits<int64_t>::min();
constexpr Int128 int32Max = std::numeric_limits<int32_t>::max();

// Rank of a time within its epoch, for the total order documented in the header.
int kindRank(const CMTime& t) {
    if (!t.isValid())
        return 4;
    if (t.isIndefinite())
        return 3;
    if (t.isPositiveInfinity())
        return 2;
    if (t.isNegativeInfinity())
        return 0;
    return 1;
}

Int128 absolute(Int128 v) {
    return v < 0 ? -v : v;
}

// Euclid's algorithm on the magnitudes, so a negative numerator still gives a positive divisor.
// gcd128(0, 600) is 600, which reduces a zero time to 0/1.
Int128 gcd128(Int128 a, Int128 b) {
    a = absolute(a);
    b = absolute(b);
    while (b != 0) {
        Int128 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// numerator / denominator rounded half away from zero; denominator > 0.
Int128 roundedDivide(Int128 numerator, Int128 denominator) {
    Int128 quotient = numerator / denominator;
    Int128 remainder = numerator % denominator;
    // Division truncates toward zero and the remainder takes the numerator's sign, hence the
    // magnitude here and the signed step below. -5/2 gives -2 remainder -1, and 1 * 2 >= 2 moves
    // it to -3.
    if (absolute(remainder) * 2 >= denominator)
        quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

bool fits(Int128 num, Int128 den) {
    return den <= int32Max && num <= int64Max && num >= int64Min;
}

// The time num/den (den > 0): exactly at den when it fits, else exactly in lowest terms,
// else at the largest timescale not above `preferred` that holds it, flagged as rounded.
CMTime fromRational(Int128 num, Int128 den, int32_t preferred, int64_t epoch) {
    // Trying the unreduced form first keeps the timescale: 1/600 + 1/600 stays 2/600 instead of
    // becoming 1/300.
    if (fits(num, den))
        return {static_cast<int64_t>(num), static_cast<int32_t>(den), CMTime::Valid, epoch};
    Int128 divisor = gcd128(num, den);
    if (divisor > 1) {
        num /= divisor;
        den /= divisor;
    }
    if (fits(num, den))
        return {static_cast<int64_t>(num), static_cast<int32_t>(den), CMTime::Valid, epoch};
    // Each turn halves the scale in whole numbers (600, 300, 150, 75, 37...), trading precision
    // for range. For sums num stays within 95 bits, so its product with a 31-bit scale still fits
    // Int128.
    for (Int128 scale = preferred; scale >= 1; scale /= 2) {
        Int128 value = roundedDivide(num * scale, den);
        if (value <= int64Max && value >= int64Min)
            return {static_cast<int64_t>(value), static_cast<int32_t>(scale),
                    CMTime::Valid | CMTime::HasBeenRounded, epoch};
    }
    // Even whole seconds do not fit 64 bits. The epoch is carried over so that the infinity still
    // sorts among the times of its own epoch.
    CMTime overflow = num < 0 ? CMTime::negativeInfinity() : CMTime::positiveInfinity();
    overflow.epoch = epoch;
    return overflow;
}

} // namespace

CMTime CMTime::make(int64_t value, int32_t timescale) {
    if (timescale <= 0)
        return invalid();
    return {value, timescale, Valid, 0};
}

CMTime CMTime::fromSeconds(double seconds, int32_t preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return invalid();
    if (std::isinf(seconds))
        return seconds > 0 ? positiveInfinity() : negativeInfinity();
    for (int64_t scale = preferredTimescale; scale >= 1; scale /= 2) {
        double scaled = std::round(seconds * static_cast<double>(scale));
        // The bound lies just under the int64_t maximum (about 9.22e18), because casting a double
        // outside that range is undefined.
        if (std::fabs(scaled) < 9.2e18) {
            CMTime t = make(static_cast<int64_t>(scaled), static_cast<int32_t>(scale));
            // Exactness is judged by converting back: 0.1 at 600 gives 60/600, the same double, so
            // no flag; 0.3335 at 1000 gives 334 and is flagged. A lowered scale is flagged even if
            // the value survives it.
            if (t.seconds() != seconds || scale != preferredTimescale)
                t.flags |= HasBeenRounded;
            return t;
        }
    }
    return seconds > 0 ? positiveInfinity() : negativeInfinity();
}

bool CMTime::isNumeric() const {
    return isValid() && (flags & (PositiveInfinity | NegativeInfinity | Indefinite)) == 0;
}

double CMTime::seconds() const {
    if (isPositiveInfinity())
        return std::numeric_limits<double>::infinity();
    if (isNegativeInfinity())
        return -std::numeric_limits<double>::infinity();
    if (!isNumeric() || timescale <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(value) / static_cast<double>(timescale);
}

CMTime CMTime::convertScale(int32_t newTimescale) const {
    if (!isNumeric() || newTimescale <= 0 || newTimescale == timescale)
        return *this;
    Int128 scaled = static_cast<Int128>(value) * newTimescale;
    Int128 converted = roundedDivide(scaled, timescale);
    // Unlike a sum, a conversion never lowers the timescale the caller asked for: a value too
    // large for it becomes an infinity.
    if (converted > int64Max || converted < int64Min) {
        CMTime overflow = value < 0 ? negativeInfinity() : positiveInfinity();
        overflow.epoch = epoch;
        return overflow;
    }
    CMTime result{static_cast<int64_t>(converted), newTimescale, flags, epoch};
    // Multiplying back shows whether the division was exact. 1/3 at 1000 gives 333, and 333 * 3 is
    // 999 against 1000, so it is flagged. An earlier rounding flag stays, copied with the others.
    if (converted * timescale != scaled)
        result.flags |= HasBeenRounded;
    return result;
}

std::string CMTime::description() const {
    switch (kindRank(*this)) {
    case 4:
        return "invalid";
    case 3:
        return "indefinite";
    case 2:
        return "+infinity";
    case 0:
        return "-infinity";
    default:
        return std::to_string(value) + "/" + std::to_string(timescale);
    }
}

std::strong_ordering operator<=>(const CMTime& lhs, const CMTime& rhs) {
    // Invalid times carry no meaningful epoch; they sort last whatever it holds.
    bool lhsValid = lhs.isValid(), rhsValid = rhs.isValid();
    if (!lhsValid || !rhsValid)
        return rhsValid <=> lhsValid; // the invalid one is the greater
    if (lhs.epoch != rhs.epoch)
        return lhs.epoch <=> rhs.epoch;
    int lhsRank = kindRank(lhs), rhsRank = kindRank(rhs);
    // Only rank 1 is numeric. Equal ranks of another kind end here as equal, since their timescale
    // may be 0 and the products below would mean nothing.
    if (lhsRank != rhsRank || lhsRank != 1)
        return lhsRank <=> rhsRank;
    // Both timescales are positive, so multiplying across keeps the order: 1/3 against 3333/10000
    // becomes 10000 against 9999.
    Int128 left = static_cast<Int128>(lhs.value) * rhs.timescale;
    Int128 right = static_cast<Int128>(rhs.value) * lhs.timescale;
    return left <=> right;
}

bool operator==(const CMTime& lhs, const CMTime& rhs) {
    return (lhs <=> rhs) == std::strong_ordering::equal;
}

CMTime operator+(const CMTime& lhs, const CMTime& rhs) {
    if (!lhs.isValid() || !rhs.isValid() || lhs.epoch != rhs.epoch)
        return CMTime::invalid();
    if (lhs.isIndefinite() || rhs.isIndefinite())
        return CMTime::indefinite();
    bool positive = lhs.isPositiveInfinity() || rhs.isPositiveInfinity();
    bool negative = lhs.isNegativeInfinity() || rhs.isNegativeInfinity();
    if (positive && negative)
        return CMTime::indefinite();
    if (positive || negative) {
        CMTime infinite = positive ? CMTime::positiveInfinity() : CMTime::negativeInfinity();
        infinite.epoch = lhs.epoch;
        return infinite;
    }
    Int128 scaleL = lhs.timescale, scaleR = rhs.timescale;
    // The least common multiple, so both values scale up by whole factors: 1/4 + 1/6 has common 12
    // and num 3 + 2, giving 5/12.
    Int128 common = scaleL / gcd128(scaleL, scaleR) * scaleR;
    Int128 num = static_cast<Int128>(lhs.value) * (common / scaleL) +
                 static_cast<Int128>(rhs.value) * (common / scaleR);
    CMTime sum = fromRational(num, common, std::max(lhs.timescale, rhs.timescale), lhs.epoch);
    // An exact sum of a rounded time is still inexact, so the flag passes on.
    if (lhs.hasBeenRounded() || rhs.hasBeenRounded())
        sum.flags |= CMTime::HasBeenRounded;
    return sum;
}

CMTime operator-(const CMTime& time) {
    if (!time.isValid() || time.isIndefinite())
        return time;
    CMTime negated = time;
    if (time.isPositiveInfinity() || time.isNegativeInfinity()) {
        // With one of the two bits set, flipping both swaps the sign and leaves the epoch and
        // other flags alone.
        negated.flags ^= CMTime::PositiveInfinity | CMTime::NegativeInfinity;
        return negated;
    }
    // Negated in 128 bits, the value is 2^63, one too many for int64_t. At timescale 600
    // fromRational divides by 8 and returns 2^60/75 exactly; at timescale 1 nothing is left to
    // reduce and the result is positive infinity.
    if (time.value == std::numeric_limits<int64_t>::min()) {
        // -INT64_MIN does not fit: halve the timescale when it can, else saturate.
        return fromRational(-static_cast<Int128>(time.value), time.timescale, time.timescale,
                            time.epoch);
    }
    negated.value = -time.value;
    return negated;
}

CMTime operator-(const CMTime& lhs, const CMTime& rhs) {
    return lhs + (-rhs);
}

// On a tie min and max both return lhs, so its timescale and flags are the ones kept. Invalid
// sorts last: min prefers the valid time, max the invalid one.
CMTime min(const CMTime& lhs, const CMTime& rhs) {
    return rhs < lhs ? rhs : lhs;
}
CMTime max(const CMTime& lhs, const CMTime& rhs) {
    return rhs > lhs ? rhs : lhs;
}
