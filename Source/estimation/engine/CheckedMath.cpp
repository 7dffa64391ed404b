#include "CheckedMath.h"

#include "EngineFault.h"

#include <cmath>
#include <limits>

namespace vostra::engine::checked {

void throwOverflow() { throw EngineFault::overflow(); }
void throwDivisionByZero() { throw EngineFault::divisionByZero(); }

double roundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    // Work on the magnitude: there value - floor(value) is exact, so a true half is seen as one.
    const double magnitude = std::fabs(value);
    const double lower = std::floor(magnitude);
    const double fraction = magnitude - lower;
    double rounded = lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) rounded = lower + 1.0;
    return std::copysign(rounded, value);
}

double roundToDecimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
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
