/*
 * Collects sums per stratum and per species as replicate rows arrive. The constructor sizes the
 * tables, catchValue and cpueValue record each row, replicateDone closes a replicate's species
 * totals, and summaryRows turns the sums into output rows. Replicate 0 must come first, because it
 * marks which strata have a point estimate and the bootstrap rows are judged against that.
 */
#include "EstimateSummaries.h"

#include <algorithm>

EstimateSummaries::EstimateSummaries(std::int32_t estimateId, std::size_t strata,
                                     const std::vector<std::int32_t>& speciesIds,
                                     const std::vector<std::int64_t>& strataOfSpecies,
                                     std::int32_t replicates)
    : m_estimateId(estimateId) {
    // With 1001 replicates run, 1000 are bootstrap; 0 or 1 gives 0, never a negative count.
    const std::int64_t bootstrap = std::max(0, replicates - 1);
    for (std::size_t i = 0; i < strata; ++i)
        m_strata.push_back({Stratum{}, false, false, ReplicateSpread(bootstrap), ReplicateSpread(bootstrap)});
    for (std::size_t i = 0; i < speciesIds.size(); ++i) {
        SpeciesSums s;
        s.speciesId = speciesIds[i];
        // A species past the end of strataOfSpecies counts as having no strata.
        s.strata = i < strataOfSpecies.size() ? strataOfSpecies[i] : 0;
        s.totals = ReplicateSpread(bootstrap);
        m_species.push_back(std::move(s));
    }
}

void EstimateSummaries::catchValue(std::int32_t rep, std::size_t stratum, std::size_t species,
                                   const Stratum& key, std::int32_t value) {
    // at() throws std::out_of_range for an index past the sizes given to the constructor.
    StratumSums& s = m_strata.at(stratum);
    SpeciesSums& sp = m_species.at(species);
    if (rep == 0) {
        s.key = key;
        s.pointCatch = true;
        ++sp.summed;
        sp.point += value;
        return;
    }
    // Every bootstrap catch enters the stratum's spread, but it counts toward the species total
    // only when the stratum had a point estimate.
    s.catches.add(value);
    if (s.pointCatch) {
        ++sp.present;
        sp.total += value;
    }
}

void EstimateSummaries::cpueValue(std::int32_t rep, std::size_t stratum, const Stratum& key,
                                  std::optional<double> value) {
    StratumSums& s = m_strata.at(stratum);
    if (rep == 0) {
        s.key = key;
        s.pointCpue = true;
        return;
    }
    if (value) s.cpues.add(*value);
}

void EstimateSummaries::replicateDone(std::int32_t rep) {
    for (SpeciesSums& sp : m_species) {
        // For a species summed over 2 strata, a replicate bringing both catches keeps its total,
        // while one bringing only 1 is left out; replicate 0 is never counted.
        if (rep > 0 && sp.summed > 0) {
            if (sp.present == sp.summed)
                sp.totals.add(sp.total);
            else
                ++sp.leftOut;
        }
        // Reset after every replicate, 0 included.
        sp.present = 0;
        sp.total = 0;
    }
}

std::int64_t EstimateSummaries::strataWithoutEstimate() const {
    std::int64_t n = 0;
    for (const SpeciesSums& sp : m_species)
        n += sp.strata - sp.summed;
    return n;
}

std::vector<EstimateSummaries::Row> EstimateSummaries::summaryRows() const {
    std::vector<Row> out;
    const auto spreadRow = [&](Row::Table table, const Stratum& k, const ReplicateSpread& spread) {
        Row row;
        row.table = table;
        row.keyCount = 7;
        row.keys = {m_estimateId, k.year, k.week, k.unit, k.gear, k.species, std::int32_t(spread.count())};
        row.valueCount = 3;
        // 25 and 975 fill Percentile2_5 and Percentile97_5; the fourth slot is unused, since
        // valueCount is 3.
        row.values = {spread.standardError(), spread.percentile(25), spread.percentile(975), std::nullopt};
        return row;
    };
    for (const StratumSums& s : m_strata)
        if (s.pointCatch) out.push_back(spreadRow(Row::Table::CatchSummary, s.key, s.catches));
    for (const StratumSums& s : m_strata)
        if (s.pointCpue) out.push_back(spreadRow(Row::Table::CpueSummary, s.key, s.cpues));
    for (const SpeciesSums& sp : m_species) {
        Row row;
        row.table = Row::Table::CatchTotals;
        row.keyCount = 6;
        row.keys = {m_estimateId,
                    sp.speciesId,
                    std::int32_t(sp.summed),
                    std::int32_t(sp.strata - sp.summed),
                    std::int32_t(sp.totals.count()),
                    std::int32_t(sp.leftOut),
                    0};
        row.valueCount = 4;
        // A species with no summed stratum gets no Catch value.
        row.values = {sp.summed > 0 ? std::optional<double>(sp.point) : std::nullopt,
                      sp.totals.standardError(), sp.totals.percentile(25), sp.totals.percentile(975)};
        out.push_back(row);
    }
    return out;
}
