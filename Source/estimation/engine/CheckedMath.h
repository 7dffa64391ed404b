#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Floating-point arithmetic the way the engine has always done it: any operation whose result is not
// a finite number is a run-time fault (0/0 and every overflow raise "Overflow", x/0 raises "Division by
// zero"), a value converted to an integer is rounded to the nearest integer with a half going to the
// even neighbour, and a value outside the target type's range is an overflow. The helpers throw
// EngineFault; the calculations decide where such a fault ends.
namespace vostra::engine::checked {

[[noreturn]] void throwOverflow();
[[noreturn]] void throwDivisionByZero();

// The value itself when it is a finite number, else an overflow fault.
inline double finite(double value) {
    if (!std::isfinite(value)) throwOverflow();
    return value;
}

inline double add(double a, double b) {
    return finite(a + b);
}
inline double sub(double a, double b) {
    return finite(a - b);
}
inline double mul(double a, double b) {
    return finite(a * b);
}

// x/0 is "Division by zero", 0/0 "Overflow".
inline double div(double a, double b) {
    if (b == 0.0) {
        if (a == 0.0 || std::isnan(a)) throwOverflow();
        throwDivisionByZero();
    }
    return finite(a / b);
}

// e^x computed by our own code in plain double arithmetic, so that it gives the same bits on every
// machine: the C library's exp picks an implementation by processor (with or without fused
// multiply-add) whose last bits differ, and the curve fit would carry such a difference into the
// figures. Accurate to within one unit in the last place. Inline: the curve fit calls it for every
// point of every evaluation.
//
// The method and coefficients of fdlibm's exp: reduce x to r = x - k ln2 with |r| <= ln2/2,
// approximate exp(r) by a rational form with a degree-5 Remez polynomial, and scale by 2^k.
// fdlibm carries this notice:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunSoft, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely granted, provided that
//   this notice is preserved.
inline double strictExp(double x) {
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
    // y lies between 0.7 and 1.5, so for these k the result is a normal number and adding k to y's
    // exponent is the exact scaling; beyond them ldexp rounds the subnormal result once.
    if (k >= -1021 && k <= 1023)
        return std::bit_cast<double>(std::bit_cast<std::uint64_t>(y) + (static_cast<std::uint64_t>(k) << 52));
    return std::ldexp(y, k);
}

// exp that overflows (argument above about 709.78) is a fault; a very negative argument gives 0.
inline double exp(double x) {
    return finite(strictExp(finite(x)));
}

// Nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double value);
// Rounds to the given number of decimal places, a half going to the even neighbour.
double roundToDecimals(double value, int decimals);

// Conversions that round half to even and fault outside the target range.
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);
// Rounds to single precision; a value that rounds beyond the single range is an overflow. Inline: the
// curve fit judges its pivots with it.
inline float toSingle(double value) {
    // Halfway between the largest single and the next power of two rounds up (to even), out of range.
    constexpr double kLimit = 340282356779733661637539395458142568448.0; // 2^128 - 2^103
    if (std::isnan(value) || std::fabs(value) >= kLimit) throwOverflow();
    return static_cast<float>(value);
}

} // namespace vostra::engine::checked
