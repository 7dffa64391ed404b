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

} // namespace vostra::engine::checked
