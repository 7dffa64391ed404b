#include "ReplicateSpread.h"

#include <algorithm>
#include <cmath>
#include <functional>

ReplicateSpread::ReplicateSpread(std::int64_t replicates) {
    const std::int64_t n = std::max<std::int64_t>(replicates, 0);
    // The 2.5 % rank grows with n, and so does the 97.5 % rank counted from the largest value
    // (n - k + 1 = floor(n / 40) + 1): what the most values need is enough for fewer.
    m_keepLow = std::size_t(rank(25, n));
    m_keepHigh = std::size_t(n - rank(975, n) + 1);
}

void ReplicateSpread::add(double value) {
    ++m_count;
    const double delta = value - m_mean;
    m_mean += delta / double(m_count);
    m_squares += delta * (value - m_mean);

    if (m_low.size() < m_keepLow) {
        m_low.push_back(value);
        std::push_heap(m_low.begin(), m_low.end());
    } else if (!m_low.empty() && value < m_low.front()) {
        std::pop_heap(m_low.begin(), m_low.end());
        m_low.back() = value;
        std::push_heap(m_low.begin(), m_low.end());
    }
    if (m_high.size() < m_keepHigh) {
        m_high.push_back(value);
        std::push_heap(m_high.begin(), m_high.end(), std::greater<>());
    } else if (!m_high.empty() && value > m_high.front()) {
        std::pop_heap(m_high.begin(), m_high.end(), std::greater<>());
        m_high.back() = value;
        std::push_heap(m_high.begin(), m_high.end(), std::greater<>());
    }
}

std::optional<double> ReplicateSpread::standardError() const {
    if (m_count < 2) return std::nullopt;
    return std::sqrt(m_squares / double(m_count - 1));
}

std::optional<double> ReplicateSpread::percentile(int tenths) const {
    if (m_count == 0) return std::nullopt;
    const std::int64_t k = rank(tenths, m_count);
    // The k-th smallest is among the smallest kept when k is small, else it is the
    // (n - k + 1)-th largest.
    if (k <= std::int64_t(m_low.size())) {
        std::vector<double> low = m_low;
        std::sort(low.begin(), low.end());
        return low[std::size_t(k - 1)];
    }
    const std::int64_t fromTop = m_count - k + 1;
    if (fromTop >= 1 && fromTop <= std::int64_t(m_high.size())) {
        std::vector<double> high = m_high;
        std::sort(high.begin(), high.end(), std::greater<>());
        return high[std::size_t(fromTop - 1)];
    }
    return std::nullopt; // more values came than the spread was made for
}
