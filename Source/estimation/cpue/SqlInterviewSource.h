#pragma once

#include "InterviewSource.h"
#include "dao/Database.h"

namespace vostra::cpue {

// The gathering's queries run on the database, one query per question: the interview query with
// every value bound, and the two saved queries taken by name from the database with their two
// parameters set by position. The reference the fast source (SnapshotInterviewSource) must agree
// with, and the source of a gathering outside an estimation run.
class SqlInterviewSource : public InterviewSource {
public:
    explicit SqlInterviewSource(dao::Database database) : m_db(std::move(database)) {}

    std::vector<InterviewRow> interviews(const std::vector<std::int32_t>& units, std::int32_t gearTypeId,
                                         std::int32_t speciesId, const GatheringPeriod& period) override;
    std::vector<std::int32_t> poolingGroup(std::int32_t aggregationScenarioId, std::int32_t unitId) override;
    std::optional<EstimatorLookup> estimatorLookup(std::int32_t contactMethodScenarioId,
                                                   const TaggedValue& observationModeId) override;
    QString observationModeLabel(const TaggedValue& observationModeId) override;
    QString contactMethodScenarioLabel(std::int32_t contactMethodScenarioId) override;

    // The columns every interview query selects, in InterviewRow's order (trip minutes last), and the
    // conditions of the two periods with their bound values.
    static QString interviewColumns();

private:
    dao::Database m_db;
};

// The saved queries of the gathering, run once on the database (both sources use them).
std::vector<std::int32_t> runPoolerQuery(const dao::Database& db, std::int32_t aggregationScenarioId,
                                         std::int32_t unitId);
std::optional<EstimatorLookup> runEstimatorLookup(const dao::Database& db,
                                                  std::int32_t contactMethodScenarioId,
                                                  const TaggedValue& observationModeId);
QString observationModeLabel(const dao::Database& db, const TaggedValue& observationModeId);
QString contactMethodScenarioLabel(const dao::Database& db, std::int32_t contactMethodScenarioId);

// Trip hours from the trip's whole minutes (Null stays Null).
TaggedValue tripHoursOf(const TaggedValue& minutes);

} // namespace vostra::cpue
