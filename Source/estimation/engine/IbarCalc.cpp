/*
 * Computes Ibar for one cell: replicate 0 stores the cell's gear counts and averages them, while
 * bootstrap replicates average counts resampled from what replicate 0 stored.
 */
#include "IbarCalc.h"

#include "EngineFault.h"

namespace vostra::engine {

IbarResult IbarCalc(std::int32_t rep, IbarCell& cell, std::span<const TaggedValue> gearCounts,
                    RandomStreams& streams) {
    if (cell.Counts.empty()) throw EngineFault::subscriptOutOfRange();
    // A bootstrap replicate resamples the counts replicate 0 kept; a flagged cell skips this and
    // gets Nulls below.
    if (rep > 0 && !cell.Flag) {
        // Bootstrap: as many draws as there are counts. The sum is 64-bit, so it cannot overflow.
        const auto upper = static_cast<std::int32_t>(cell.Counts.size()) - 1;
        const std::int32_t n = upper + 1;
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t j = streams.drawIndex(upper);
            // The drawn index is checked before it reads Counts.
            if (j < 0 || j > upper) throw EngineFault::subscriptOutOfRange();
            sum += cell.Counts[static_cast<std::size_t>(j)];
        }
        return {TaggedValue(static_cast<double>(sum) / n), TaggedValue()};
    }
    // A negative replicate, or a flagged cell in a bootstrap replicate, ends here with two Nulls.
    if (rep != 0) return {TaggedValue::null(), TaggedValue::null()};

    if (gearCounts.empty()) {
        cell.Flag = true;
        return {TaggedValue::null(), TaggedValue::null()};
    }
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < gearCounts.size(); ++i) {
        // Counts grows one element at a time; elements past gearCounts keep their earlier values.
        if (i >= cell.Counts.size()) cell.Counts.resize(i + 1, 0);
        cell.Counts[i] = gearCounts[i].toInt16();
        sum += cell.Counts[i];
    }
    const auto n = static_cast<std::int32_t>(cell.Counts.size());
    // Clears a Flag set by an earlier replicate 0 that found no rows.
    cell.Flag = false;
    return {TaggedValue(static_cast<double>(sum) / n), TaggedValue(n)};
}

} // namespace vostra::engine
