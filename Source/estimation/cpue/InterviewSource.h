#pragma once

#include "TaggedValue.h"
#include "WeekYear.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vostra::cpue {

using engine::TaggedValue;
using engine::WeekYear;

// The period a gathering query selects.
//   Weekly: interviews whose FishingStartTime falls in `week.Year` and whose stored Week is
//     `week.Week`.
//   Whole period: interviews whose FishingStartTime falls in `week.Year` or later, whose stored Week
//     is `week.Week` or later (in every year), and whose FishingStartTime is not after `dateEnd`
//     (date and time; the week and year are those of the estimate's first week).
struct GatheringPeriod {
    bool wholePeriod = false;
    WeekYear week;
    QByteArray dateEnd; // "yyyy-MM-dd HH:mm:ss", whole period only
};

// One species row of a catch interview, as the gathering reads it.
struct InterviewRow {
    std::int32_t managementUnitId = 0;
    TaggedValue catchCount;  // Catch
    TaggedValue unitsOfGear; // UnitsOfGear
    TaggedValue tripHours;   // whole minutes from FishingStartTime to FishingEndTime, / 60; Null without both
    TaggedValue observationModeId; // the contact method
};

// What the estimator lookup answers for a contact method under a contact-method scenario (the first
// row of the saved query sqryCpueEstimatorLookup).
struct EstimatorLookup {
    TaggedValue estimatorType;  // 0 Ratio of Means, 1 Mean of Ratios
    TaggedValue minimumMinutes; // TripDurationExcluded
};

// Where the gathering reads its interviews and the two saved queries from. Rows come in one fixed
// order, the order in which they were stored (the table's insertion order), so that the samples, and
// thus which interview a bootstrap draw hits, are the same every run. Failures are thrown as
// engine::EngineFault with the database error's number, description and source.
class InterviewSource {
public:
    virtual ~InterviewSource() = default;

    // The species rows of tblCatchSurveys of the given management units, gear type and species in
    // the period.
    virtual std::vector<InterviewRow> interviews(const std::vector<std::int32_t>& units,
                                                 std::int32_t gearTypeId, std::int32_t speciesId,
                                                 const GatheringPeriod& period) = 0;
    // sqryInterviewMuPooler: the units whose interviews are pooled for the unit under the scenario
    // (empty: the unit has no pooling group).
    virtual std::vector<std::int32_t> poolingGroup(std::int32_t aggregationScenarioId,
                                                   std::int32_t unitId) = 0;
    // sqryCpueEstimatorLookup: nullopt when the scenario has no estimator for the contact method.
    virtual std::optional<EstimatorLookup> estimatorLookup(std::int32_t contactMethodScenarioId,
                                                           const TaggedValue& observationModeId) = 0;

    // Names for messages: "5 (Roving interview)", or the number alone when it has no name.
    virtual QString observationModeLabel(const TaggedValue& observationModeId) = 0;
    virtual QString contactMethodScenarioLabel(std::int32_t contactMethodScenarioId) = 0;
};

} // namespace vostra::cpue
