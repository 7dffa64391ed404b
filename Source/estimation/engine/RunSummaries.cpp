/*
 * Adapts EstimateSummaries to the run's values and writers. The constructor spreads the strata
 * evenly over the species. cpueValue turns a Null value into an absent one. rows converts each
 * summary row into the OutputRow the writers take and maps absent values back to Null.
 */
#include "RunSummaries.h"

namespace vostra::engine {

namespace {

std::vector<std::int64_t> evenShares(std::size_t strata, std::size_t species) {
    // Integer division: 10 strata over 3 species gives 3 each and drops the remainder; the guard
    // avoids dividing by 0 when there are no species.
    const std::int64_t each = species == 0 ? 0 : std::int64_t(strata / species);
    return std::vector<std::int64_t>(species, each);
}

TaggedValue valueOf(const std::optional<double>& v) {
    return v ? TaggedValue(*v) : TaggedValue::null();
}

} // namespace

RunSummaries::RunSummaries(std::int32_t estimateId, std::size_t strata,
                           const std::vector<std::int32_t>& speciesIds, std::int32_t replicates)
    : EstimateSummaries(estimateId, strata, speciesIds, evenShares(strata, speciesIds.size()), replicates) {}

void RunSummaries::cpueValue(std::int32_t rep, std::size_t stratum, const Stratum& key,
                             const TaggedValue& value) {
    EstimateSummaries::cpueValue(rep, stratum, key,
                                 value.isNull() ? std::nullopt : std::optional<double>(value.toDouble()));
}

std::vector<OutputRow> RunSummaries::rows() const {
    std::vector<OutputRow> out;
    for (const Row& row : summaryRows()) {
        const auto& k = row.keys;
        const auto& v = row.values;
        switch (row.table) {
        case Row::Table::CatchSummary:
        case Row::Table::CpueSummary:
            // Both summary tables share one row shape of seven keys and three values; only the
            // table tag differs.
            out.push_back(OutputRow::summary(
                row.table == Row::Table::CatchSummary ? OutputRow::Table::CatchSummary
                                                      : OutputRow::Table::CpueSummary,
                k[0], k[1], k[2], k[3], k[4], k[5], k[6], valueOf(v[0]), valueOf(v[1]), valueOf(v[2])));
            break;
        case Row::Table::CatchTotals:
            // A catch-totals row has six keys and four values.
            out.push_back(OutputRow::catchTotals(k[0], k[1], k[2], k[3], k[4], k[5], valueOf(v[0]),
                                                 valueOf(v[1]), valueOf(v[2]), valueOf(v[3])));
            break;
        }
    }
    return out;
}

} // namespace vostra::engine
