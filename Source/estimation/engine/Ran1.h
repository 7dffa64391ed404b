#pragma once

#include <array>
#include <cstdint>

namespace vostra::engine {

// The bootstrap's uniform random numbers: the portable generator "ran1" of the first edition of
// Numerical Recipes (three linear congruential generators; two fill a 97-entry shuffle table, the
// third picks the entry to return), with a 64-bit table. Every replicate of a run draws from one
// stream, so the order of the calls is part of the result.
//
// The caller owns the seed variable and passes it by reference. A negative seed (the run starts
// with -1831), or the very first call on this object, (re)initialises the generator from the seed
// and sets the seed variable to 1; later calls continue the sequence.
class Ran1 {
public:
    static constexpr std::int32_t M1 = 259200, IA1 = 7141, IC1 = 54773;
    static constexpr std::int32_t M2 = 134456, IA2 = 8121, IC2 = 28411;
    static constexpr std::int32_t M3 = 243000, IA3 = 4561, IC3 = 51349;
    // The scales are these decimals, not 1/M1 and 1/M2: the largest draws exceed 1 by about 2.2E-09.
    static constexpr double RM1 = 3.8580247E-06;
    static constexpr double RM2 = 7.4373773E-06;

    // Next number, from 0 to just above 1.
    double operator()(std::int16_t& seed);

    bool initialised() const { return m_initialised; }

private:
    double tableEntry() const;

    bool m_initialised = false;
    std::int32_t m_ix1 = 0;
    std::int32_t m_ix2 = 0;
    std::int32_t m_ix3 = 0;
    std::array<double, 98> m_r{}; // entries 1 to 97
};

} // namespace vostra::engine
