/*
 * Decides whether a stratum's catch can be expanded from its point values and forms it as daysOpen
 * × CPUE × Ibar / (Pbar / Pbar2) through the checked helpers, which fault on non-finite or
 * out-of-range values. expandedCatch turns a degenerate expansion into none and lets other faults
 * through. catchReviewValues builds the row written when the catch is not formed.
 */
#include "CatchExpansion.h"

#include "CheckedMath.h"
#include "EngineFault.h"

#include <cmath>

namespace vostra::engine {

using namespace checked;

CatchDecision decideCatch(const TaggedValue& daysOpen, const CatchPointValues& v) {
    const TaggedValue zero(0.0);
    if (isTrue(equals(v.Ibar, zero)) && isTrue(greaterThan(v.Pbar, zero))) return CatchDecision::Review;
    if (daysOpen.isNull() || v.Cpue.isNull() || v.Ibar.isNull() || v.Pbar.isNull() || v.Pbar2.isNull() ||
        isTrue(equals(v.Pbar, zero)) || isTrue(equals(v.Pbar2, zero)))
        return CatchDecision::Review;
    return CatchDecision::Catch;
}

std::int32_t catchFromPointValues(const TaggedValue& daysOpen, const CatchPointValues& v) {
    // Example: Ibar 4, Pbar 2, Pbar2 1 give t1 = 4 / 2 = 2; CPUE 1.5 gives t2 = 3; 10 days open
    // gives t3 = 30.
    const double t1 = div(v.Ibar.toDouble(), div(v.Pbar.toDouble(), v.Pbar2.toDouble()));
    const double t2 = mul(v.Cpue.toDouble(), t1);
    const double t3 = mul(static_cast<double>(daysOpen.toSingle()), t2);
    return toInt32(t3);
}

std::optional<std::int32_t> expandedCatch(const TaggedValue& daysOpen, const CatchPointValues& v) {
    // Returns before any arithmetic, so a non-finite CPUE never reaches the checked helpers.
    if (!std::isfinite(v.Cpue.toDouble())) return std::nullopt;
    try {
        return catchFromPointValues(daysOpen, v);
    } catch (const EngineFault& fault) {
        // Only an overflow means none; division by zero and other faults still leave.
        if (fault.number() == EngineFault::kOverflow) return std::nullopt;
        throw;
    }
}

CatchReviewValues catchReviewValues(const TaggedValue& daysOpen, const CatchPointValues& v) {
    const bool noIbar = v.Ibar.isNull();
    return {daysOpen, v.Ibar, noIbar ? TaggedValue::null() : v.Pbar, noIbar ? TaggedValue::null() : v.Pbar2,
            v.Cpue};
}

} // namespace vostra::engine
