#include "RunSummaries.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vostra::engine {

namespace {

TaggedValue valueOf(const std::optional<double>& v) {
    return v ? TaggedValue(*v) : TaggedValue::null();
}

} // namespace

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

RunSummaries::RunSummaries(std::int32_t estimateId, std::size_t strata,
                           const std::vector<std::int32_t>& speciesIds, std::int32_t replicates)
    : m_estimateId(estimateId) {
    const std::int64_t bootstrap = std::max(0, replicates - 1);
    for (std::size_t i = 0; i < strata; ++i)
        m_strata.push_back({Stratum{}, false, false, ReplicateSpread(bootstrap), ReplicateSpread(bootstrap)});
    const std::int64_t perSpecies = speciesIds.empty() ? 0 : std::int64_t(strata / speciesIds.size());
    for (std::int32_t id : speciesIds) {
        SpeciesSums s;
        s.speciesId = id;
        s.strata = perSpecies;
        s.totals = ReplicateSpread(bootstrap);
        m_species.push_back(std::move(s));
    }
}

void RunSummaries::catchValue(std::int32_t rep, std::size_t stratum, std::size_t species, const Stratum& key,
                              std::int32_t value) {
    StratumSums& s = m_strata.at(stratum);
    SpeciesSums& sp = m_species.at(species);
    if (rep == 0) {
        s.key = key;
        s.pointCatch = true;
        ++sp.summed;
        sp.point += value;
        return;
    }
    s.catches.add(value);
    if (s.pointCatch) {
        ++sp.present;
        sp.total += value;
    }
}

void RunSummaries::cpueValue(std::int32_t rep, std::size_t stratum, const Stratum& key,
                             const TaggedValue& value) {
    StratumSums& s = m_strata.at(stratum);
    if (rep == 0) {
        s.key = key;
        s.pointCpue = true;
        return;
    }
    if (!value.isNull()) s.cpues.add(value.toDouble());
}

void RunSummaries::replicateDone(std::int32_t rep) {
    for (SpeciesSums& sp : m_species) {
        if (rep > 0 && sp.summed > 0) {
            if (sp.present == sp.summed)
                sp.totals.add(sp.total);
            else
                ++sp.leftOut;
        }
        sp.present = 0;
        sp.total = 0;
    }
}

std::int64_t RunSummaries::strataWithoutEstimate() const {
    std::int64_t n = 0;
    for (const SpeciesSums& sp : m_species)
        n += sp.strata - sp.summed;
    return n;
}

std::vector<OutputRow> RunSummaries::rows() const {
    std::vector<OutputRow> out;
    const auto spreadRow = [&](OutputRow::Table table, const Stratum& k, const ReplicateSpread& spread) {
        return OutputRow::summary(table, m_estimateId, k.year, k.week, k.unit, k.gear, k.species,
                                  std::int32_t(spread.count()), valueOf(spread.standardError()),
                                  valueOf(spread.percentile(25)), valueOf(spread.percentile(975)));
    };
    for (const StratumSums& s : m_strata)
        if (s.pointCatch) out.push_back(spreadRow(OutputRow::Table::CatchSummary, s.key, s.catches));
    for (const StratumSums& s : m_strata)
        if (s.pointCpue) out.push_back(spreadRow(OutputRow::Table::CpueSummary, s.key, s.cpues));
    for (const SpeciesSums& sp : m_species) {
        const bool summed = sp.summed > 0;
        out.push_back(OutputRow::catchTotals(
            m_estimateId, sp.speciesId, std::int32_t(sp.summed), std::int32_t(sp.strata - sp.summed),
            std::int32_t(sp.totals.count()), std::int32_t(sp.leftOut),
            summed ? TaggedValue(sp.point) : TaggedValue::null(), valueOf(sp.totals.standardError()),
            valueOf(sp.totals.percentile(25)), valueOf(sp.totals.percentile(975))));
    }
    return out;
}

} // namespace vostra::engine
