#include "CheckedMath.h"

#include "EngineFault.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vostra::engine::checked {

void throwOverflow() {
    throw EngineFault::overflow();
}
void throwDivisionByZero() {
    throw EngineFault::divisionByZero();
}

// The method and coefficients of fdlibm's exp: reduce x to r = x - k ln2 with |r| <= ln2/2,
// approximate exp(r) by a rational form with a degree-5 Remez polynomial, and scale by 2^k.
// fdlibm carries this notice:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunSoft, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely granted, provided that
//   this notice is preserved.
double strictExp(double x) {
    constexpr double kOverflowThreshold = 7.09782712893383973096e+02;
    constexpr double kUnderflowThreshold = -7.45133219101941108420e+02;
    constexpr double kLn2High = 6.93147180369123816490e-01;
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    constexpr double kInverseLn2 = 1.44269504088896338700e+00;
    constexpr double P1 = 1.66666666666666019037e-01;
    constexpr double P2 = -2.77777777770155933842e-03;
    constexpr double P3 = 6.61375632143793436117e-05;
    constexpr double P4 = -1.65339022054652515390e-06;
    constexpr double P5 = 4.13813679705723846039e-08;

    const auto highWord = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
    const bool negative = (highWord >> 31) != 0;
    const std::uint32_t magnitude = highWord & 0x7fffffffu;

    if (magnitude >= 0x40862E42u) { // |x| >= 709.78...
        if (std::isnan(x)) return x;
        if (std::isinf(x)) return negative ? 0.0 : x;
        if (x > kOverflowThreshold) return std::numeric_limits<double>::infinity();
        if (x < kUnderflowThreshold) return 0.0;
    }

    double high = 0.0;
    double low = 0.0;
    int k = 0;
    if (magnitude > 0x3fd62e42u) {     // |x| > ln2/2: reduce
        if (magnitude < 0x3FF0A2B2u) { // |x| < 1.5 ln2
            high = negative ? x + kLn2High : x - kLn2High;
            low = negative ? -kLn2Low : kLn2Low;
            k = negative ? -1 : 1;
        } else {
            k = static_cast<int>(kInverseLn2 * x + (negative ? -0.5 : 0.5));
            const double t = k;
            high = x - t * kLn2High; // exact: kLn2High has trailing zero bits
            low = t * kLn2Low;
        }
        x = high - low;
    } else if (magnitude < 0x3e300000u) { // |x| < 2^-28
        return 1.0 + x;
    }

    const double t = x * x;
    const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    if (k == 0) return 1.0 - ((x * c) / (c - 2.0) - x);
    const double y = 1.0 - ((low - (x * c) / (2.0 - c)) - high);
    return std::ldexp(y, k); // exact scaling (one rounding when the result is subnormal)
}

double roundHalfEven(double value) {
    // The floating-point unit's default rounding (to nearest, a half to the even neighbour) is this
    // rule exactly, for every finite value and both signs of zero; nothing in the program changes the
    // rounding mode. Every bootstrap draw passes here, so it must be cheap.
    return std::nearbyint(value);
}

double roundToDecimals(double value, int decimals) {
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;
    return roundHalfEven(finite(value * scale)) / scale;
}

std::int16_t toInt16(double value) {
    const double r = roundHalfEven(value);
    if (!(r >= -32768.0 && r <= 32767.0)) throw EngineFault::overflow();
    return static_cast<std::int16_t>(r);
}

std::int32_t toInt32(double value) {
    const double r = roundHalfEven(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw EngineFault::overflow();
    return static_cast<std::int32_t>(r);
}

float toSingle(double value) {
    // Halfway between the largest single and the next power of two rounds up (to even), out of range.
    constexpr double kLimit = 340282356779733661637539395458142568448.0; // 2^128 - 2^103
    if (std::isnan(value) || std::fabs(value) >= kLimit) throw EngineFault::overflow();
    return static_cast<float>(value);
}

} // namespace vostra::engine::checked
