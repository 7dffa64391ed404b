#pragma once

#include "EstimateSummaries.h"
#include "OutputWriters.h"
#include "TaggedValue.h"

#include <cstdint>
#include <vector>

namespace vostra::engine {

// What the stratum passes of a run add up to, for the summaries the run stores with its last commit
// (tblOUTPUT_CatchSummary, tblOUTPUT_CpueSummary, tblOUTPUT_CatchTotals): the estimate's summaries
// fed with the run's values as its steps hand them over. Strata and species are numbered as the run
// numbers them (each species has the same number of strata); values come in the run's order,
// replicate by replicate.
class RunSummaries : public EstimateSummaries {
public:
    RunSummaries() = default;
    // `strata` of the run, numbered from 0; the run's species in its order; the replicates it runs
    // (replicate 0 and the bootstrap ones).
    RunSummaries(std::int32_t estimateId, std::size_t strata, const std::vector<std::int32_t>& speciesIds,
                 std::int32_t replicates);

    using EstimateSummaries::cpueValue;
    void cpueValue(std::int32_t rep, std::size_t stratum, const Stratum& key, const TaggedValue& value);

    // The summary rows as the run's writers take them, in the order of the strata and species.
    std::vector<OutputRow> rows() const;
};

} // namespace vostra::engine
