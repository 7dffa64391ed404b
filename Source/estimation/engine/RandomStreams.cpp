/*
 * Thin wrappers: startRun resets both streams, draw advances Ran1 through the run's seed, and
 * drawIndex scales one draw.
 */
#include "RandomStreams.h"

#include "CheckedMath.h"

namespace vostra::engine {

void RandomStreams::startRun() {
    m_seed = kRunSeed;
    m_refit.restart();
}

double RandomStreams::draw() {
    return m_ran1(m_seed);
}

std::int32_t RandomStreams::drawIndex(std::int32_t upperBound) {
    return checked::toInt32(draw() * static_cast<double>(upperBound));
}

} // namespace vostra::engine
