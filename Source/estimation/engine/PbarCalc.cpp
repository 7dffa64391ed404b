/*
 * Computes the three Pbar figures of one cell for one replicate. Replicate 0 walks every site and
 * day in place and leaves its count of site-days with a daily total in the caller's store. Later
 * replicates resample sites and days from the shared bootstrap stream until a pass matches that
 * stored count. addSite folds one site's hour counts and daily totals into a Sums accumulator. Its
 * day callback either passes the slot through or draws a day.
 */
#include "PbarCalc.h"

#include "CheckedMath.h"

namespace vostra::engine {

using namespace checked;

namespace {

// Running totals over the sites of one pass; every replicate-0 call and every bootstrap pass
// starts from a fresh Sums.
struct Sums {
    double p = 0.0;     // P: summed mean hour counts
    double q = 0.0;     // Q: summed mean daily totals
    std::int64_t c = 0; // C: site-days with a daily total
};

// Adds one site (or site slot) with the given day positions to the sums.
template <typename DayOf>
void addSite(const PbarCell& cell, std::int32_t site, std::int32_t nH, std::int32_t nD, bool bootstrap,
             DayOf dayOf, Sums& sums) {
    // In the point estimate Empty is no data; in a bootstrap replicate only Null is.
    const auto isData = [bootstrap](const TaggedValue& v) {
        return bootstrap ? !v.isNull() : v.isNumeric() && !v.isEmpty();
    };
    double x = 0.0;
    double y = 0.0;
    for (std::int32_t slot = 0; slot < nD; ++slot) {
        // dayOf runs once per day slot, before the hour loop, so a bootstrap site slot uses nD day
        // draws and all of that day's hour counts come from the same drawn day.
        const std::int32_t day = dayOf(slot);
        for (std::int32_t hour = 0; hour < nH; ++hour) {
            const TaggedValue& count = cell.HourCounts(site, hour, day);
            if (isData(count)) x = add(x, count.toDouble());
        }
        const TaggedValue& total = cell.DailyTotals(site, day);
        if (isData(total)) {
            y = add(y, total.toDouble());
            ++sums.c;
        }
    }
    // Example: nH = 3, nD = 2, hour counts summing to 12 and daily totals 5 and 7 give p += 12 / 6
    // = 2, q += 12 / 2 = 6 and c += 2.
    sums.p = add(sums.p, div(x, static_cast<double>(nD) * nH));
    sums.q = add(sums.q, div(y, nD));
}

} // namespace

EstimateResult PbarCalc(std::int32_t rep, const PbarCell& cell, TaggedValue& store, RandomStreams& streams) {
    const std::int32_t nS = cell.HourCounts.extent(0);
    const std::int32_t nH = cell.HourCounts.extent(1);
    const std::int32_t nD = cell.HourCounts.extent(2);

    if (rep == 0) {
        Sums sums;
        for (std::int32_t site = 0; site < nS; ++site)
            addSite(
                cell, site, nH, nD, false, [](std::int32_t slot) { return slot; }, sums);
        const TaggedValue count(static_cast<std::int32_t>(sums.c));
        store = count;
        return {TaggedValue(sums.p), TaggedValue(sums.q), count};
    }

    // A Null store, or a count of 0 from replicate 0, means no daily totals exist to match, so no
    // resampling is tried.
    if (!isTrue(greaterThan(store, TaggedValue(0.0)))) return {};
    const double target = store.toDouble();
    for (std::int64_t pass = 0; pass < kPbarBootstrapRepeatCap; ++pass) {
        Sums sums;
        for (std::int32_t slot = 0; slot < nS; ++slot) {
            // The site draw comes before that site's day draws, so the stream order is site, days,
            // site, days.
            const std::int32_t site = streams.drawIndex(nS - 1);
            addSite(
                cell, site, nH, nD, true, [&](std::int32_t) { return streams.drawIndex(nD - 1); }, sums);
            // c only grows within a pass, so a pass that overshoots the target runs its remaining
            // slots and then fails the test below.
            if (static_cast<double>(sums.c) == target) break;
        }
        // Tested again after the slot loop because a pass ends either by the break above or by
        // running out of site slots.
        if (static_cast<double>(sums.c) == target)
            return {TaggedValue(sums.p), TaggedValue(sums.q), TaggedValue()};
    }
    throw EngineFault(kPbarRepeatCapError, kPbarRepeatCapDescription, kPbarRepeatCapSource);
}

} // namespace vostra::engine
