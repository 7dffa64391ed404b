#pragma once

#include "CpueSample.h"
#include "CpueSampleFlags.h"
#include "EstimateResult.h"
#include "MRatiosSum.h"
#include "RandomStreams.h"

#include <cstdint>

namespace vostra::engine {

// The hierarchical approach's identifier; every other MultiCpueEstimatorApproachID is the weighted one.
inline constexpr std::int16_t kHierarchicalApproach = 1;

// The catch per unit effort of one stratum for one replicate, from the stratum's two gathered
// samples: ratioOfMeans (estimator type 0) and meanOfRatios (type 1) with their flags. Replicate 0
// takes the samples as gathered and draws nothing; a later replicate resamples them with the
// bootstrap stream of `streams` (one index per element, the type-0 pass before the type-1 pass).
//
// Hierarchical approach (approach == 1): one estimator type is chosen by the sample sizes (ten
// elements or more decide, the preferred type first; below ten the larger sample, a tie going to
// the type not preferred). Ratio of Means: C / H (Null when the hours H are not above 0). Mean of
// Ratios: MRatiosSum / n. Sample size = that sample's element count; pooled = its flag.
//
// Weighted approach (any other value): both types are formed (an empty sample is skipped) and
// combined with weights from the sample sizes. Sample size = n0 + n1 less the empty samples;
// pooled = either flag.
//
// Outcomes, as the CPUE step must tell them apart:
//   - a result with values: {CPUE (Double or Null), sample size (Int32), pooled (Boolean)};
//   - the all-Null result {Null, Null, Null}: any fault of the calculation (overflow, division by
//     zero, an index out of range) and a Mean of Ratios without a single interview with hours
//     above 0;
//   - CpueStepFault thrown: an overflow in the plain sum the Mean of Ratios falls back on after the
//     fit gave up. The CPUE step reports it with its own texts (EngineErrorReport.h, kSubCpueTexts).
// A weighted stratum without any interview (both samples empty) has a Null CPUE, sample size 0 and
// the pooled flag of its samples.
EstimateResult CpueCalc(std::int32_t rep, std::int16_t approach, bool preferRatioOfMeans,
                        const CpueSample& ratioOfMeans, const CpueSample& meanOfRatios,
                        const CpueSampleFlags& ratioOfMeansFlags, const CpueSampleFlags& meanOfRatiosFlags,
                        RandomStreams& streams);

// CpueCalc in its two halves. CpueDraws makes every bootstrap draw of the call (in CpueCalc's order)
// and keeps what the rest of the calculation needs; CpueFinish fits the Mean of Ratios points, if
// any, and forms the result. CpueCalc is CpueDraws followed by CpueFinish, so an estimation run can
// make the draws of later strata while the curve fits of earlier ones run on other cores, and still
// write what CpueCalc would have given.
struct CpueDrawn {
    // Set when the draws already decided the result (a fault, or no Mean of Ratios point at all).
    bool decided = false;
    EstimateResult result;

    bool hierarchical = false;
    bool preferRatioOfMeans = false;
    int hierarchicalType = 0; // the estimator type the hierarchical approach chose
    std::int32_t u0 = 0;
    std::int32_t u1 = 0;
    bool empty0 = false;
    bool empty1 = false;
    bool hasHours0 = false; // B(0) of each sample, when there is one
    bool hasHours1 = false;
    double hours0 = 0.0;
    double hours1 = 0.0;
    bool pooled0 = false;
    bool pooled1 = false;
    double sumHours = 0.0;   // H of the Ratio of Means pass
    double sumCatches = 0.0; // C
    // The Mean of Ratios points; meaningful (and filled) when needsFit().
    bool meanOfRatios = false;
    MRatiosFitPoints points{MRatiosFitPoints::Unfilled{}};

    // Whether CpueFinish fits a curve (the first attempt may then be made beforehand).
    bool needsFit() const { return !decided && meanOfRatios; }
};
CpueDrawn CpueDraws(std::int32_t rep, std::int16_t approach, bool preferRatioOfMeans,
                    const CpueSample& ratioOfMeans, const CpueSample& meanOfRatios,
                    const CpueSampleFlags& ratioOfMeansFlags, const CpueSampleFlags& meanOfRatiosFlags,
                    RandomStreams& streams);
// `firstAttempt`: see MRatiosFinish. Takes the refits' numbers from the refit stream of `streams`.
EstimateResult CpueFinish(const CpueDrawn& drawn, RandomStreams& streams,
                          const FitAttempt* firstAttempt = nullptr);
// With the first fit, and perhaps the Mean of Ratios outcome, made beforehand (fitAhead).
EstimateResult CpueFinish(const CpueDrawn& drawn, RandomStreams& streams, const FitAhead& ahead);

// The estimator type the hierarchical approach picks for samples of upper bounds u0 and u1:
// 0 Ratio of Means, 1 Mean of Ratios.
int hierarchicalEstimatorType(bool preferRatioOfMeans, std::int32_t u0, std::int32_t u1);

} // namespace vostra::engine
