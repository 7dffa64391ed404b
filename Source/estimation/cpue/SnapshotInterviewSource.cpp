#include "SnapshotInterviewSource.h"

#include "ColumnValues.h"
#include "SqlInterviewSource.h"
#include "dao/PreparedStatement.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace vostra::cpue {

namespace {

bool isWhole(const TaggedValue& v, std::int32_t& out) {
    if (v.isNull()) return false;
    const double d = v.toDouble();
    if (d < -2147483648.0 || d > 2147483647.0 || d != static_cast<double>(static_cast<std::int32_t>(d)))
        return false;
    out = static_cast<std::int32_t>(d);
    return true;
}

} // namespace

SnapshotInterviewSource::SnapshotInterviewSource(dao::Database database, AskedPeriods asked)
    : m_db(std::move(database)), m_asked(std::move(asked)) {}

SnapshotInterviewSource::SnapshotInterviewSource(dao::Database database,
                                                 const std::vector<std::int32_t>& gearTypeIds,
                                                 const std::vector<std::int32_t>& speciesIds)
    : m_db(std::move(database)) {
    if (gearTypeIds.empty() || speciesIds.empty()) return;
    try {
        dao::SharedRead::readAtOnce(m_db, rowQuery(gearTypeIds, speciesIds));
    } catch (const AppError& e) {
        throw engineFaultOf(e);
    }
}

dao::SharedRead::Query SnapshotInterviewSource::rowQuery(const std::vector<std::int32_t>& gearTypeIds,
                                                         const std::vector<std::int32_t>& speciesIds) {
    dao::SharedRead::Query q;
    q.table = QStringLiteral("tblCatchSurveys");
    // The rows of other years and weeks are passed over in the table itself, before any date is
    // worked out (their tests come first: they leave out most rows of a big file); what is left is
    // tested as the queries test it (inPeriod).
    std::vector<SqlCondition> reach;
    if (!m_asked.everyRow()) {
        const QString start = QStringLiteral("FishingStartTime");
        if (m_asked.wholePeriod) {
            reach.push_back(yearCondition(start, m_asked.firstYear(), m_asked.dateEndYear, true));
            reach.push_back({QStringLiteral("Week >= ?"), {std::int32_t(m_asked.weeks.front().Week)}});
        } else {
            reach.push_back(yearCondition(start, m_asked.firstYear(), m_asked.lastYear()));
            reach.push_back(weekCondition(QStringLiteral("Week"), m_asked.weeks));
        }
    }
    const QString reachText = andAll(reach, q.values);
    for (std::int32_t id : gearTypeIds)
        q.values << id;
    for (std::int32_t id : speciesIds)
        q.values << id;
    q.sql =
        QStringLiteral("SELECT rowid, ") + SqlInterviewSource::interviewColumns() +
        QStringLiteral(", GearTypeID, SpeciesID, Week, CAST(strftime('%Y', FishingStartTime) AS INTEGER), "
                       "FishingStartTime FROM tblCatchSurveys NOT INDEXED WHERE rowid >= ? AND rowid <= ?") +
        reachText + QStringLiteral(" AND GearTypeID IN (") + sqlPlaceholders(gearTypeIds.size()) +
        QStringLiteral(") AND SpeciesID IN (") + sqlPlaceholders(speciesIds.size()) +
        QStringLiteral(") ORDER BY rowid");
    q.row = [this](const dao::PreparedStatement& st) { addRow(st); };
    return q;
}

void SnapshotInterviewSource::addRow(const dao::PreparedStatement& st) {
    StoredRow r;
    r.row.managementUnitId = static_cast<std::int32_t>(st.columnInt(1));
    r.row.catchCount = taggedValueOf(st, 2);
    r.row.unitsOfGear = taggedValueOf(st, 3);
    r.row.observationModeId = taggedValueOf(st, 4);
    r.row.tripHours = tripHoursOf(taggedValueOf(st, 5));
    const auto gear = static_cast<std::int32_t>(st.columnInt(6));
    const auto species = static_cast<std::int32_t>(st.columnInt(7));
    r.week = taggedValueOf(st, 8);
    r.startYear = taggedValueOf(st, 9);
    r.start = st.columnText(10);
    const std::size_t at = m_rows.size();
    m_rows.push_back(std::move(r));
    m_bySpeciesGear[{species, gear}].push_back(at);
    std::int32_t week = 0;
    if (isWhole(m_rows.back().week, week)) m_byWeek[{species, gear, week}].push_back(at);
}

void SnapshotInterviewSource::clearRows() {
    m_rows.clear();
    m_bySpeciesGear.clear();
    m_byWeek.clear();
}

bool SnapshotInterviewSource::inPeriod(const StoredRow& r, const GatheringPeriod& period) const {
    if (r.startYear.isNull() || r.week.isNull()) return false;
    if (!period.wholePeriod)
        return r.startYear.toDouble() == period.week.Year && r.week.toDouble() == period.week.Week;
    return r.startYear.toDouble() >= period.week.Year && r.week.toDouble() >= period.week.Week &&
           r.start <= period.dateEnd;
}

std::vector<InterviewRow> SnapshotInterviewSource::interviews(const std::vector<std::int32_t>& units,
                                                              std::int32_t gearTypeId, std::int32_t speciesId,
                                                              const GatheringPeriod& period) {
    // A period the run does not ask was never read: answering it from what was read would be wrong.
    if (!m_asked.asks(period))
        throw std::logic_error("the interviews of a period that was not read were asked for");
    const std::vector<std::size_t>* candidates = nullptr;
    if (period.wholePeriod) {
        const auto it = m_bySpeciesGear.find({speciesId, gearTypeId});
        if (it != m_bySpeciesGear.end()) candidates = &it->second;
    } else {
        const auto it = m_byWeek.find({speciesId, gearTypeId, period.week.Week});
        if (it != m_byWeek.end()) candidates = &it->second;
    }
    std::vector<InterviewRow> rows;
    if (!candidates) return rows;
    for (std::size_t at : *candidates) {
        const StoredRow& r = m_rows[at];
        if (std::find(units.begin(), units.end(), r.row.managementUnitId) == units.end()) continue;
        if (inPeriod(r, period)) rows.push_back(r.row);
    }
    return rows;
}

std::vector<std::int32_t> SnapshotInterviewSource::poolingGroup(std::int32_t aggregationScenarioId,
                                                                std::int32_t unitId) {
    const auto key = std::make_pair(aggregationScenarioId, unitId);
    auto it = m_poolers.find(key);
    if (it == m_poolers.end())
        it = m_poolers.emplace(key, runPoolerQuery(db(), aggregationScenarioId, unitId)).first;
    return it->second;
}

std::optional<EstimatorLookup>
SnapshotInterviewSource::estimatorLookup(std::int32_t contactMethodScenarioId,
                                         const TaggedValue& observationModeId) {
    if (observationModeId.isNull()) {
        // An interview without a contact method: the lookup finds nothing for it.
        auto it = m_nullModeLookups.find(contactMethodScenarioId);
        if (it == m_nullModeLookups.end())
            it = m_nullModeLookups
                     .emplace(contactMethodScenarioId,
                              runEstimatorLookup(db(), contactMethodScenarioId, observationModeId))
                     .first;
        return it->second;
    }
    const auto key = std::make_pair(contactMethodScenarioId, observationModeId.toDouble());
    auto it = m_lookups.find(key);
    if (it == m_lookups.end())
        it = m_lookups.emplace(key, runEstimatorLookup(db(), contactMethodScenarioId, observationModeId))
                 .first;
    return it->second;
}

QString SnapshotInterviewSource::observationModeLabel(const TaggedValue& id) {
    return cpue::observationModeLabel(db(), id);
}

QString SnapshotInterviewSource::contactMethodScenarioLabel(std::int32_t id) {
    return cpue::contactMethodScenarioLabel(db(), id);
}

} // namespace vostra::cpue
