#pragma once

#include <cmath>
#include <cstdint>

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
// figures. Accurate to within one unit in the last place.
double strictExp(double x);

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
// Rounds to single precision; a value that rounds beyond the single range is an overflow.
float toSingle(double value);

} // namespace vostra::engine::checked
