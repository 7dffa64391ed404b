#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The spread of one quantity over the bootstrap replicates of a run: how many have a value, their
// sample standard deviation (n - 1) and the nearest-rank 2.5 and 97.5 percentiles (the k-th smallest
// value with k = ceiling(p * n / 100)), gathered as the values come. Only the values that can still be
// one of the two percentiles are kept: about 2.5 % of the replicates at each end.
class ReplicateSpread {
public:
    // `replicates`: the most values that can come.
    explicit ReplicateSpread(std::int64_t replicates = 0);

    void add(double value);

    std::int64_t count() const { return m_count; }
    // None below two values.
    std::optional<double> standardError() const;
    // p in tenths of a percent (25 for 2.5 %, 975 for 97.5 %); none without values.
    std::optional<double> percentile(int tenths) const;

    // The rank k (from 1) of the nearest-rank percentile of n values, as the reports have always
    // worked it out in whole numbers: (p * n + 999) / 1000, p in tenths of a percent.
    static std::int64_t rank(int tenths, std::int64_t n) { return (tenths * n + 999) / 1000; }

private:
    std::int64_t m_count = 0;
    // Welford's running mean and sum of squared deviations: no difference of large sums is taken.
    double m_mean = 0;
    double m_squares = 0;
    std::size_t m_keepLow = 0;
    std::size_t m_keepHigh = 0;
    std::vector<double> m_low;  // the smallest values, a max-heap
    std::vector<double> m_high; // the largest values, a min-heap
};
