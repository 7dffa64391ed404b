#include "Ran1.h"

namespace vostra::engine {

double Ran1::tableEntry() const {
    // The counters go through single precision first (exact: they stay below 2^24).
    const double ix1 = static_cast<float>(m_ix1);
    const double ix2 = static_cast<float>(m_ix2);
    return (ix1 + ix2 * RM2) * RM1;
}

double Ran1::operator()(std::int16_t& seed) {
    // Every product below stays within 32-bit range; % truncates like the original's Mod.
    if (!m_initialised || seed < 0) {
        m_initialised = true;
        m_ix1 = (IC1 - seed) % M1;
        m_ix1 = (IA1 * m_ix1 + IC1) % M1;
        m_ix2 = m_ix1 % M2;
        m_ix1 = (IA1 * m_ix1 + IC1) % M1;
        m_ix3 = m_ix1 % M3;
        for (int j = 1; j <= 97; ++j) {
            m_ix1 = (IA1 * m_ix1 + IC1) % M1;
            m_ix2 = (IA2 * m_ix2 + IC2) % M2;
            m_r[j] = tableEntry();
        }
        seed = 1;
    }
    m_ix1 = (IA1 * m_ix1 + IC1) % M1;
    m_ix2 = (IA2 * m_ix2 + IC2) % M2;
    m_ix3 = (IA3 * m_ix3 + IC3) % M3;
    const int j = 1 + (97 * m_ix3) / M3;
    const double result = m_r[j];
    m_r[j] = tableEntry();
    return result;
}

} // namespace vostra::engine
