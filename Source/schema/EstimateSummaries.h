#pragma once

#include "ReplicateSpread.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The summaries a finished estimate keeps beside its replicates (tblOUTPUT_CatchSummary,
// tblOUTPUT_CpueSummary, tblOUTPUT_CatchTotals), added up as the values of the replicates come: per
// stratum the spread of its bootstrap catch and CPUE, and per species the catch over the strata that
// have a point estimate. A species total sums those same strata in every replicate; a bootstrap
// replicate that lacks one of them has no total and is counted as left out. Values come replicate by
// replicate. The run feeds it as it writes its rows; the rows of a run that stored no summaries (one of
// an earlier version of the program) are fed to it from the file (StoredSummaries), so that both give
// the same figures.
class EstimateSummaries {
public:
    // The key of a stratum's output rows.
    struct Stratum {
        std::int32_t year = 0, week = 0, unit = 0, gear = 0, species = 0;
    };

    // One summary row. CatchSummary and CpueSummary: keys EstimateID, Year, Week, ManagementUnitID,
    // GearTypeID, SpeciesID, Replicates; values StandardError, Percentile2_5, Percentile97_5.
    // CatchTotals: keys EstimateID, SpeciesID, StrataSummed, StrataWithoutEstimate, Replicates,
    // ReplicatesLeftOut; values Catch, StandardError, Percentile2_5, Percentile97_5. None is Null.
    struct Row {
        enum class Table : std::uint8_t { CatchSummary, CpueSummary, CatchTotals };
        Table table = Table::CatchSummary;
        std::uint8_t keyCount = 0;
        std::uint8_t valueCount = 0;
        std::array<std::int32_t, 7> keys{};
        std::array<std::optional<double>, 4> values{};
    };

    EstimateSummaries() = default;
    // `strata` of the estimate, numbered from 0; its species in the run's order, with the number of
    // the estimate's strata of each; the replicates run (replicate 0 and the bootstrap ones).
    EstimateSummaries(std::int32_t estimateId, std::size_t strata,
                      const std::vector<std::int32_t>& speciesIds,
                      const std::vector<std::int64_t>& strataOfSpecies, std::int32_t replicates);

    // A catch row (the point estimate in replicate 0).
    void catchValue(std::int32_t rep, std::size_t stratum, std::size_t species, const Stratum& key,
                    std::int32_t value);
    // A CPUE row: replicate 0 always has one, perhaps without a value.
    void cpueValue(std::int32_t rep, std::size_t stratum, const Stratum& key, std::optional<double> value);
    // Every catch row of the replicate has come: its species totals are taken.
    void replicateDone(std::int32_t rep);

    // The estimate's strata without a point estimate (sent to review in replicate 0).
    std::int64_t strataWithoutEstimate() const;

    // The summary rows, in the order of the strata and species.
    std::vector<Row> summaryRows() const;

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
