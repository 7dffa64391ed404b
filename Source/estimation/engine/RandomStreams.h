#pragma once

#include "Ran1.h"
#include "RefitRandom.h"

#include <cstdint>

namespace vostra::engine {

// The random numbers of one estimation run: the bootstrap stream (Ran1 with the run's seed
// variable), shared by the CPUE, Ibar and Pbar calculations in call order, and the separate stream
// of the curve-fit restarts. The engine owns one object and calls startRun() before replicate 0.
class RandomStreams {
public:
    static constexpr std::int16_t kRunSeed = -1831;

    // Seed the bootstrap stream with -1831 (its next draw reinitialises it) and restart the refit
    // stream, so that every run of the same data draws the same numbers.
    void startRun();

    // Next bootstrap number, Ran1(seed).
    double draw();
    // A resampled index of an array whose upper bound is upperBound: draw() x upperBound rounded to
    // the nearest integer, a half going to the even neighbour. The two ends come up about half as
    // often as the inner positions; an upper bound of 0 still consumes one draw.
    std::int32_t drawIndex(std::int32_t upperBound);

    // Next number of the refit stream.
    float refitDraw() { return m_refit.next(); }

    // The seed variable (-1831 before the first draw of a run, 1 after it).
    std::int16_t seed() const { return m_seed; }
    std::int16_t& seedVariable() { return m_seed; }

private:
    Ran1 m_ran1;
    std::int16_t m_seed = kRunSeed;
    RefitRandom m_refit;
};

} // namespace vostra::engine
