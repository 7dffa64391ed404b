#pragma once

#include "CpueSample.h"
#include "CpueSampleFlags.h"
#include "EngineErrorReport.h"
#include "GatheringVariant.h"
#include "InterviewSource.h"

#include <cstdint>
#include <string>

namespace vostra::cpue {

using engine::CpueSample;
using engine::CpueSampleFlags;
using engine::EngineReportSink;

// What one gathering call knows of its stratum and of the estimate definition.
struct GatheringInput {
    std::int32_t managementUnitId = 0;
    std::int32_t speciesId = 0;
    std::int32_t gearTypeId = 0;
    // The period: the stratum's week (weekly members) or the estimate's first week and DateEnd.
    GatheringPeriod period;
    std::int32_t aggregationScenarioId = 0;   // Cpue_AggregationScenarioID
    std::int32_t contactMethodScenarioId = 0; // Cpue_ContactMethodEstimatorScenarioID
    TaggedValue poolingOverride;              // Cpue_PoolingOverrideNum (Null for the always-pooled members)
    // Caption of the plain message boxes (the program's title).
    std::string programTitle;
};

// The stratum's two slots of the engine's sample arrays: index k is the estimator type.
struct StratumSlots {
    CpueSample* sample[2] = {nullptr, nullptr};
    CpueSampleFlags* flags[2] = {nullptr, nullptr};
};

// Gathers the accepted catch interviews of one stratum into its two slots, as the member `variant`
// does, and returns false when it took its error path (the caller then clears the run's continue
// flag). Messages and log entries go to `sink`.
//
// A pass for estimator type k walks interview rows in order; a row is accepted when the estimator
// lookup of its contact method gives type k and its trip hours reach the estimator's minimum minutes
// / 60 (a Null in any of the three rejects it); an accepted row appends Catch / UnitsOfGear (single
// precision) to A(k) and the trip hours to B(k), growing the arrays from the first element.
// Own-unit-first passes walk the unit's own rows first; when the upper bound of A(k) is then below
// the override minus 1 (or the unit has no row of its own, where the member pools in that case) the
// pooling group's rows replace them. A pooled sample replaces the own sample exactly: the arrays hold
// the pooled accepted rows only, or the single 0 element when none was accepted. Pooled and HasData
// of a slot are set when its sample is settled (own sample kept, or pooled rows walked).
//
// An empty pooling group shows "There are no management units selected under the current scenario
// for management unit <ID>.  Modify scenario accordingly if you desire estimates for this Management
// unit." (OK, no icon) and ends the call; the run goes on. Any fault (an accepted row whose Catch or
// UnitsOfGear is Null or whose UnitsOfGear is 0, a contact method without an estimator in the
// scenario, a database error) logs and shows the member's error texts and returns false; what was
// appended or flagged before it stays.
bool gatherCpueSample(const GatheringVariant& variant, const GatheringInput& input, InterviewSource& source,
                      const StratumSlots& stratumSlots, EngineReportSink& sink);

// The message of an empty pooling group, and the fault of a contact method without an estimator.
std::string noPoolingGroupMessage(std::int32_t managementUnitId);
inline constexpr std::int32_t kNoEstimatorErrorNumber = 3021;

} // namespace vostra::cpue
