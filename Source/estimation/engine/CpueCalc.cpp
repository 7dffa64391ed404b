/*
 * Computes one stratum's catch per unit effort for one replicate in two phases. CpueDraws makes
 * every bootstrap draw and records upper bounds, sums, first hours and Mean of Ratios points in a
 * CpueDrawn. CpueFinish then fits those points and combines them by the hierarchical or the
 * weighted rule. Because all draws happen in the first phase, the stream advances the same way
 * whether the phases run back to back (CpueCalc) or apart. A fault in either phase gives the
 * all-Null result, except CpueStepFault, which leaves for the CPUE step to report. A CpueDrawn
 * marked decided skips the finish.
 */
#include "CpueCalc.h"

#include "CheckedMath.h"
#include "EngineFault.h"
#include "MRatiosSum.h"

#include <vector>

namespace vostra::engine {

using namespace checked;

namespace {

// An index outside the vector is a subscriptOutOfRange fault, which CpueDraws and finish turn into
// the all-Null result.
template <typename T> const T& element(const std::vector<T>& values, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(values.size()))
        throw EngineFault::subscriptOutOfRange();
    return values[static_cast<std::size_t>(index)];
}

std::int32_t upperBoundOf(const CpueSample& sample) {
    // An empty A faults here instead of giving an upper bound of -1.
    if (sample.A.empty()) throw EngineFault::subscriptOutOfRange();
    return sample.upperBound();
}

// Nothing gathered: one element whose hours are 0.
bool isEmpty(const CpueSample& sample, std::int32_t upper) {
    // element faults when B is empty, so a sample without hours never counts as empty.
    return upper == 0 && element(sample.B, 0) == 0.0;
}

struct RatioOfMeansSums {
    double hours = 0.0;   // H
    double catches = 0.0; // C
};

RatioOfMeansSums ratioOfMeansPass(std::int32_t rep, const CpueSample& sample, std::int32_t upper,
                                  RandomStreams& streams) {
    RatioOfMeansSums sums;
    for (std::int32_t i = 0; i <= upper; ++i) {
        // Replicate 0 walks the elements in order. A later replicate draws one index per element,
        // so an upper bound of 2 takes three draws, possibly repeating an element.
        const std::int32_t j = rep == 0 ? i : streams.drawIndex(upper);
        sums.hours = add(sums.hours, element(sample.B, j));
        sums.catches = add(sums.catches, static_cast<double>(element(sample.A, j)));
    }
    return sums;
}

// Every draw of one call, in CpueCalc's order. A fault during the draws decides the result (Null).
void drawAll(CpueDrawn& d, std::int32_t rep, const CpueSample& ratioOfMeans, const CpueSample& meanOfRatios,
             RandomStreams& streams) {
    d.u0 = upperBoundOf(ratioOfMeans);
    d.u1 = upperBoundOf(meanOfRatios);
    if (d.hierarchical) {
        // Only the chosen type draws, so the hierarchical approach consumes fewer draws than the
        // weighted one.
        d.hierarchicalType = hierarchicalEstimatorType(d.preferRatioOfMeans, d.u0, d.u1);
        if (d.hierarchicalType == 0) {
            const RatioOfMeansSums sums = ratioOfMeansPass(rep, ratioOfMeans, d.u0, streams);
            d.sumHours = sums.hours;
            d.sumCatches = sums.catches;
            return;
        }
        d.points = MRatiosPoints(rep, meanOfRatios, streams);
        d.meanOfRatios = true;
        return;
    }
    d.empty0 = isEmpty(ratioOfMeans, d.u0);
    d.empty1 = isEmpty(meanOfRatios, d.u1);
    // B(0) of each sample, for the weights; a sample without hours faults there, as it always did.
    d.hasHours0 = !ratioOfMeans.B.empty();
    d.hasHours1 = !meanOfRatios.B.empty();
    // Stored rather than read later. A missing B(0) then faults only in finishWeighted, where the
    // weights need it.
    if (d.hasHours0) d.hours0 = ratioOfMeans.B[0];
    if (d.hasHours1) d.hours1 = meanOfRatios.B[0];
    // The type-0 pass draws first, then the type-1 pass; an empty sample draws nothing.
    if (!d.empty0) {
        const RatioOfMeansSums sums = ratioOfMeansPass(rep, ratioOfMeans, d.u0, streams);
        d.sumHours = sums.hours;
        d.sumCatches = sums.catches;
    }
    if (!d.empty1) {
        d.points = MRatiosPoints(rep, meanOfRatios, streams);
        d.meanOfRatios = true;
    }
}

// The Mean of Ratios outcome, from the first fit or the whole outcome made beforehand when given.
MRatiosOutcome ratiosOf(const CpueDrawn& d, RandomStreams& streams, const FitAttempt* firstAttempt,
                        const FitAhead* ahead) {
    return ahead ? MRatiosFinish(d.points, streams, *ahead) : MRatiosFinish(d.points, streams, firstAttempt);
}

EstimateResult finishHierarchical(const CpueDrawn& d, RandomStreams& streams, const FitAttempt* firstAttempt,
                                  const FitAhead* ahead) {
    if (d.hierarchicalType == 0) {
        // Hours not above 0 give a Null CPUE, yet the sample size and pooled flag are still
        // reported.
        const TaggedValue value =
            d.sumHours > 0.0 ? TaggedValue(div(d.sumCatches, d.sumHours)) : TaggedValue::null();
        return {value, TaggedValue(d.u0 + 1), TaggedValue(d.pooled0)};
    }
    const MRatiosOutcome ratios = ratiosOf(d, streams, firstAttempt, ahead);
    if (ratios.path == MRatiosPath::NoUsablePoint) return EstimateResult::allNull();
    const std::int32_t n1 = d.u1 + 1;
    // Divides by the element count, not the upper bound: u1 = 4 gives n1 = 5.
    return {TaggedValue(div(ratios.sum, n1)), TaggedValue(n1), TaggedValue(d.pooled1)};
}

EstimateResult finishWeighted(const CpueDrawn& d, RandomStreams& streams, const FitAttempt* firstAttempt,
                              const FitAhead* ahead) {
    const std::int32_t u0 = d.u0;
    const std::int32_t u1 = d.u1;
    const std::int32_t n0 = u0 + 1;
    const std::int32_t n1 = u1 + 1;
    double s = 0.0;
    if (!d.empty1) {
        const MRatiosOutcome ratios = ratiosOf(d, streams, firstAttempt, ahead);
        if (ratios.path == MRatiosPath::NoUsablePoint) return EstimateResult::allNull();
        s = ratios.sum;
    }

    // Weights: formed in double precision, kept in single.
    float wR = 0.0f;
    float wM = 0.0f;
    const auto hours0 = [&] {
        if (!d.hasHours0) throw EngineFault::subscriptOutOfRange();
        return d.hours0;
    };
    const auto hours1 = [&] {
        if (!d.hasHours1) throw EngineFault::subscriptOutOfRange();
        return d.hours1;
    };
    // No Ratio of Means hours, so all the weight goes to the Mean of Ratios.
    if (d.sumHours == 0.0) {
        wR = 0.0f;
        wM = 1.0f;
    } else if (u0 == 0 && u1 == 0) {
        // Example: both samples are single elements, with hours 3 and 0. Both weights become 0 and
        // the value comes from C / H alone.
        const float both = hours0() > 0.0 && hours1() > 0.0 ? 0.5f : 0.0f;
        wR = both;
        wM = both;
    } else if (u0 > 0 && u1 > 0) {
        // The upper bounds, not the element counts.
        wR = toSingle(div(u0, static_cast<double>(u0) + u1));
        wM = toSingle(div(u1, static_cast<double>(u1) + u0));
    } else if (u0 == 0 && hours0() > 0.0) {
        // Example: u1 = 4 gives n1 = 5, so wR = 1/6 and wM = 5/6.
        wR = toSingle(div(1.0, 1.0 + n1));
        wM = toSingle(sub(1.0, wR));
    } else if (u1 == 0 && hours1() > 0.0) {
        // Example: u0 = 2 gives n0 = 3, so wM = 1/4 and wR = 3/4.
        wM = toSingle(div(1.0, n0 + 1.0));
        wR = toSingle(sub(1.0, wM));
    }

    // Example: two single-element samples, one of them empty, give a size of 1 + 1 - 1 = 1. Both
    // empty give 0.
    const std::int32_t emptySamples = (d.empty0 ? 1 : 0) + (d.empty1 ? 1 : 0);
    const TaggedValue size(n0 + n1 - emptySamples);
    const TaggedValue pooled(d.pooled0 || d.pooled1);

    // No interview at all: there is no catch rate to report, so the stratum goes to review.
    if (d.empty0 && d.empty1) return {TaggedValue::null(), size, pooled};

    double value = 0.0;
    if (d.sumHours == 0.0) {
        value = mul(wM, div(s, n1));
    } else if (wM == 0.0f) {
        value = div(d.sumCatches, d.sumHours);
    } else {
        value = add(mul(wR, div(d.sumCatches, d.sumHours)), mul(wM, div(s, n1)));
    }
    return {TaggedValue(value), size, pooled};
}

} // namespace

int hierarchicalEstimatorType(bool preferRatioOfMeans, std::int32_t u0, std::int32_t u1) {
    // Ten elements or more (upper bound 9) decide, the preferred type first; below that the larger
    // sample wins and a tie goes to the type that is not preferred.
    if (preferRatioOfMeans) {
        // Example with Ratio of Means preferred: u0 = 9 gives 0 whatever u1 is. u0 = u1 = 5 ties
        // and gives 1.
        if (u0 >= 9) return 0;
        if (u1 >= 9) return 1;
        return u0 > u1 ? 0 : 1;
    }
    if (u1 >= 9) return 1;
    if (u0 >= 9) return 0;
    return u1 > u0 ? 1 : 0;
}

CpueDrawn CpueDraws(std::int32_t rep, std::int16_t approach, bool preferRatioOfMeans,
                    const CpueSample& ratioOfMeans, const CpueSample& meanOfRatios,
                    const CpueSampleFlags& ratioOfMeansFlags, const CpueSampleFlags& meanOfRatiosFlags,
                    RandomStreams& streams) {
    CpueDrawn d;
    d.hierarchical = approach == kHierarchicalApproach;
    d.preferRatioOfMeans = preferRatioOfMeans;
    d.pooled0 = ratioOfMeansFlags.Pooled;
    d.pooled1 = meanOfRatiosFlags.Pooled;
    try {
        // A fault during the draws ends the drawing at once. Later draws of this call are not
        // made, and the result is all-Null.
        drawAll(d, rep, ratioOfMeans, meanOfRatios, streams);
        // Every drawn Mean of Ratios interview lacked hours above 0, so the result is decided
        // before any fit.
        if (d.meanOfRatios && d.points.points() == 0) {
            // No drawn interview with hours: nothing to average, the Null result.
            d.decided = true;
            d.result = EstimateResult::allNull();
        }
    } catch (const EngineFault&) {
        d.decided = true;
        d.result = EstimateResult::allNull();
    }
    return d;
}

namespace {

EstimateResult finish(const CpueDrawn& drawn, RandomStreams& streams, const FitAttempt* firstAttempt,
                      const FitAhead* ahead) {
    // A result settled during the draws is returned without touching the streams.
    if (drawn.decided) return drawn.result;
    try {
        if (drawn.hierarchical) return finishHierarchical(drawn, streams, firstAttempt, ahead);
        return finishWeighted(drawn, streams, firstAttempt, ahead);
    } catch (const CpueStepFault&) {
        throw;
    } catch (const EngineFault&) {
        return EstimateResult::allNull();
    }
}

} // namespace

EstimateResult CpueFinish(const CpueDrawn& drawn, RandomStreams& streams, const FitAttempt* firstAttempt) {
    return finish(drawn, streams, firstAttempt, nullptr);
}

// Passes the prepared fit in place of a first attempt; finish never receives both.
EstimateResult CpueFinish(const CpueDrawn& drawn, RandomStreams& streams, const FitAhead& ahead) {
    return finish(drawn, streams, nullptr, &ahead);
}

EstimateResult CpueCalc(std::int32_t rep, std::int16_t approach, bool preferRatioOfMeans,
                        const CpueSample& ratioOfMeans, const CpueSample& meanOfRatios,
                        const CpueSampleFlags& ratioOfMeansFlags, const CpueSampleFlags& meanOfRatiosFlags,
                        RandomStreams& streams) {
    return CpueFinish(CpueDraws(rep, approach, preferRatioOfMeans, ratioOfMeans, meanOfRatios,
                                ratioOfMeansFlags, meanOfRatiosFlags, streams),
                      streams);
}

} // namespace vostra::engine
