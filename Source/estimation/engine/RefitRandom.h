#pragma once

#include <cstdint>

namespace vostra::engine {

// The uniform numbers that change the curve fit's start values when a fit breaks down (see
// MRatiosSum.h). Kept apart from the bootstrap stream (Ran1), which it must never touch.
//
// It is the 24-bit linear congruential recurrence of the classic BASIC Rnd function,
// x := (x * 1140671485 + 12820163) mod 2^24, returning x / 2^24 in single precision, restarted from
// its usual start value 327680 at the beginning of every run, so that a run is reproducible.
class RefitRandom {
public:
    static constexpr std::uint32_t kStartValue = 327680;

    // A number in [0, 1), single precision.
    float next();
    // Back to the start value: the next draws repeat those after construction.
    void restart() { m_state = kStartValue; }

private:
    std::uint32_t m_state = kStartValue;
};

} // namespace vostra::engine
