/*
 * One step of the 24-bit recurrence; the mask keeps the state below 2^24.
 */
#include "RefitRandom.h"

namespace vostra::engine {

float RefitRandom::next() {
    m_state = (m_state * 1140671485u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(m_state) / 16777216.0f;
}

} // namespace vostra::engine
