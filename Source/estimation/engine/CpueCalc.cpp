#include "CpueCalc.h"

#include "CheckedMath.h"
#include "EngineFault.h"
#include "MRatiosSum.h"

#include <vector>

namespace vostra::engine {

using namespace checked;

namespace {

template <typename T> const T& element(const std::vector<T>& values, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(values.size()))
        throw EngineFault::subscriptOutOfRange();
    return values[static_cast<std::size_t>(index)];
}

std::int32_t upperBoundOf(const CpueSample& sample) {
    if (sample.A.empty()) throw EngineFault::subscriptOutOfRange();
    return sample.upperBound();
}

// Nothing gathered: one element whose hours are 0.
bool isEmpty(const CpueSample& sample, std::int32_t upper) {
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
        const std::int32_t j = rep == 0 ? i : streams.drawIndex(upper);
        sums.hours = add(sums.hours, element(sample.B, j));
        sums.catches = add(sums.catches, static_cast<double>(element(sample.A, j)));
    }
    return sums;
}

EstimateResult hierarchical(std::int32_t rep, bool preferRatioOfMeans, const CpueSample& ratioOfMeans,
                            const CpueSample& meanOfRatios, const CpueSampleFlags& ratioOfMeansFlags,
                            const CpueSampleFlags& meanOfRatiosFlags, RandomStreams& streams) {
    const std::int32_t u0 = upperBoundOf(ratioOfMeans);
    const std::int32_t u1 = upperBoundOf(meanOfRatios);
    if (hierarchicalEstimatorType(preferRatioOfMeans, u0, u1) == 0) {
        const RatioOfMeansSums sums = ratioOfMeansPass(rep, ratioOfMeans, u0, streams);
        const TaggedValue value =
            sums.hours > 0.0 ? TaggedValue(div(sums.catches, sums.hours)) : TaggedValue::null();
        return {value, TaggedValue(u0 + 1), TaggedValue(ratioOfMeansFlags.Pooled)};
    }
    const MRatiosOutcome ratios = MRatiosSum(rep, meanOfRatios, streams);
    if (ratios.path == MRatiosPath::NoUsablePoint) return EstimateResult::allNull();
    const std::int32_t n1 = u1 + 1;
    return {TaggedValue(div(ratios.sum, n1)), TaggedValue(n1), TaggedValue(meanOfRatiosFlags.Pooled)};
}

EstimateResult weighted(std::int32_t rep, const CpueSample& ratioOfMeans, const CpueSample& meanOfRatios,
                        const CpueSampleFlags& ratioOfMeansFlags, const CpueSampleFlags& meanOfRatiosFlags,
                        RandomStreams& streams) {
    const std::int32_t u0 = upperBoundOf(ratioOfMeans);
    const std::int32_t u1 = upperBoundOf(meanOfRatios);
    const std::int32_t n0 = u0 + 1;
    const std::int32_t n1 = u1 + 1;
    const bool empty0 = isEmpty(ratioOfMeans, u0);
    const bool empty1 = isEmpty(meanOfRatios, u1);

    // The type-0 pass draws first, then the type-1 pass; an empty sample draws nothing.
    RatioOfMeansSums sums;
    if (!empty0) sums = ratioOfMeansPass(rep, ratioOfMeans, u0, streams);
    double s = 0.0;
    if (!empty1) {
        const MRatiosOutcome ratios = MRatiosSum(rep, meanOfRatios, streams);
        if (ratios.path == MRatiosPath::NoUsablePoint) return EstimateResult::allNull();
        s = ratios.sum;
    }

    // Weights: formed in double precision, kept in single.
    float wR = 0.0f;
    float wM = 0.0f;
    const auto hours0 = [&] { return element(ratioOfMeans.B, 0); };
    const auto hours1 = [&] { return element(meanOfRatios.B, 0); };
    if (sums.hours == 0.0) {
        wR = 0.0f;
        wM = 1.0f;
    } else if (u0 == 0 && u1 == 0) {
        const float both = hours0() > 0.0 && hours1() > 0.0 ? 0.5f : 0.0f;
        wR = both;
        wM = both;
    } else if (u0 > 0 && u1 > 0) {
        // The upper bounds, not the element counts.
        wR = toSingle(div(u0, static_cast<double>(u0) + u1));
        wM = toSingle(div(u1, static_cast<double>(u1) + u0));
    } else if (u0 == 0 && hours0() > 0.0) {
        wR = toSingle(div(1.0, 1.0 + n1));
        wM = toSingle(sub(1.0, wR));
    } else if (u1 == 0 && hours1() > 0.0) {
        wM = toSingle(div(1.0, n0 + 1.0));
        wR = toSingle(sub(1.0, wM));
    }

    const std::int32_t emptySamples = (empty0 ? 1 : 0) + (empty1 ? 1 : 0);
    const TaggedValue size(n0 + n1 - emptySamples);
    const TaggedValue pooled(ratioOfMeansFlags.Pooled || meanOfRatiosFlags.Pooled);

    // No interview at all: there is no catch rate to report, so the stratum goes to review.
    if (empty0 && empty1) return {TaggedValue::null(), size, pooled};

    double value = 0.0;
    if (sums.hours == 0.0) {
        value = mul(wM, div(s, n1));
    } else if (wM == 0.0f) {
        value = div(sums.catches, sums.hours);
    } else {
        value = add(mul(wR, div(sums.catches, sums.hours)), mul(wM, div(s, n1)));
    }
    return {TaggedValue(value), size, pooled};
}

} // namespace

int hierarchicalEstimatorType(bool preferRatioOfMeans, std::int32_t u0, std::int32_t u1) {
    // Ten elements or more (upper bound 9) decide, the preferred type first; below that the larger
    // sample wins and a tie goes to the type that is not preferred.
    if (preferRatioOfMeans) {
        if (u0 >= 9) return 0;
        if (u1 >= 9) return 1;
        return u0 > u1 ? 0 : 1;
    }
    if (u1 >= 9) return 1;
    if (u0 >= 9) return 0;
    return u1 > u0 ? 1 : 0;
}

EstimateResult CpueCalc(std::int32_t rep, std::int16_t approach, bool preferRatioOfMeans,
                        const CpueSample& ratioOfMeans, const CpueSample& meanOfRatios,
                        const CpueSampleFlags& ratioOfMeansFlags, const CpueSampleFlags& meanOfRatiosFlags,
                        RandomStreams& streams) {
    try {
        if (approach == kHierarchicalApproach)
            return hierarchical(rep, preferRatioOfMeans, ratioOfMeans, meanOfRatios, ratioOfMeansFlags,
                                meanOfRatiosFlags, streams);
        return weighted(rep, ratioOfMeans, meanOfRatios, ratioOfMeansFlags, meanOfRatiosFlags, streams);
    } catch (const CpueStepFault&) {
        throw;
    } catch (const EngineFault&) {
        return EstimateResult::allNull();
    }
}

} // namespace vostra::engine
