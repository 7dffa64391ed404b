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
