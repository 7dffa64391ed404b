#pragma once

#include "OutputWriters.h"
#include "TaggedValue.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vostra::engine {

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

// What the stratum passes of a run add up to, for the summaries the run stores with its last commit
// (tblOUTPUT_CatchSummary, tblOUTPUT_CpueSummary, tblOUTPUT_CatchTotals): per stratum the spread of
// its bootstrap catch and CPUE, and per species the catch over the strata that have a point estimate.
// A species total sums those same strata in every replicate; a bootstrap replicate that lacks one of
// them has no total and is counted as left out. Strata and species are numbered as the run numbers
// them; values come in the run's order, replicate by replicate.
class RunSummaries {
public:
    // The key of a stratum's output rows.
    struct Stratum {
        std::int32_t year = 0, week = 0, unit = 0, gear = 0, species = 0;
    };

    RunSummaries() = default;
    // `strata` of the run, numbered from 0; the run's species in its order; the replicates it runs
    // (replicate 0 and the bootstrap ones).
    RunSummaries(std::int32_t estimateId, std::size_t strata, const std::vector<std::int32_t>& speciesIds,
                 std::int32_t replicates);

    // A catch row of the run (the point estimate in replicate 0).
    void catchValue(std::int32_t rep, std::size_t stratum, std::size_t species, const Stratum& key,
                    std::int32_t value);
    // A CPUE row of the run: replicate 0 always has one, perhaps without a value.
    void cpueValue(std::int32_t rep, std::size_t stratum, const Stratum& key, const TaggedValue& value);
    // Every pass of the replicate is done: its species totals are taken.
    void replicateDone(std::int32_t rep);

    // The estimate's strata without a point estimate (sent to review in replicate 0).
    std::int64_t strataWithoutEstimate() const;

    // The summary rows, in the order of the strata and species.
    std::vector<OutputRow> rows() const;

private:
    struct StratumSums {
        Stratum key;
        bool pointCatch = false;
        bool pointCpue = false;
        ReplicateSpread catches;
        ReplicateSpread cpues;
    };
    struct SpeciesSums {
        std::int32_t speciesId = 0;
        std::int64_t strata = 0; // of the estimate
        std::int64_t summed = 0; // with a point estimate
        double point = 0;
        // The replicate under way: the summed strata it has, and their catch.
        std::int64_t present = 0;
        double total = 0;
        std::int64_t leftOut = 0;
        ReplicateSpread totals;
    };

    std::int32_t m_estimateId = 0;
    std::vector<StratumSums> m_strata;
    std::vector<SpeciesSums> m_species;
};

} // namespace vostra::engine
