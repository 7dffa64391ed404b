/*
 * Answers the gathering's questions from memory. rowQuery builds a rowid-ordered table scan whose
 * rows reach addRow one at a time; addRow parses each into m_rows and marks a row with an
 * unreadable column as left out. finishRows indexes the rows m_given still keeps by species and
 * gear, and by species, gear and week. interviews finishes the rows first if needed, then filters
 * an index with the tests of the SQL queries. readScenarios fills the answer caches, after which
 * answer throws on any key it lacks.
 */
#include "SnapshotInterviewSource.h"

#include "ColumnValues.h"
#include "SqlInterviewSource.h"
#include "dao/PreparedStatement.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace vostra::cpue {

namespace {

// True, with the value in out, only for a non-Null whole number in the 32-bit range: 12.0 gives
// 12, while 12.5 or 3e9 give false.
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
    // m_asked stays default-constructed here. Empty lists read nothing: the rows stay empty and
    // m_finished keeps its initial true.
    if (gearTypeIds.empty() || speciesIds.empty()) return;
    try {
        // rowQuery runs before the read, setting m_finished false and wiring addRow and
        // m_given.forget; finishRows then builds the indexes at once.
        dao::SharedRead::readAtOnce(m_db, rowQuery(gearTypeIds, speciesIds));
    } catch (const AppError& e) {
        throw engineFaultOf(e);
    }
    finishRows();
}

QStringList SnapshotInterviewSource::keyColumns() {
    return {QStringLiteral("ManagementUnitID"), QStringLiteral("GearTypeID"),
            QStringLiteral("InterviewDate"),    QStringLiteral("FishingStartTime"),
            QStringLiteral("FishingEndTime"),   QStringLiteral("PrimaryObserverID"),
            QStringLiteral("SpeciesID")};
}

dao::SharedRead::Query SnapshotInterviewSource::rowQuery(const std::vector<std::int32_t>& gearTypeIds,
                                                         const std::vector<std::int32_t>& speciesIds) {
    dao::SharedRead::Query q;
    q.table = QStringLiteral("tblCatchSurveys");
    // The rows of other years and weeks are passed over in the table itself, before any date is
    // worked out (their tests come first: they leave out most rows of a big file); what is left is
    // tested as the queries test it (inPeriod).
    std::vector<SqlCondition> reach;
    // Without a restriction (everyRow), the scan has no year or week condition and reads every row
    // of the gear types and species.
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
    // andAll takes q.values for the reach values, and the gear and species IDs follow them,
    // matching the placeholder order after the two rowid bounds. NOT INDEXED with ORDER BY rowid
    // walks the table in insertion order.
    const QString reachText = andAll(reach, q.values);
    for (std::int32_t id : gearTypeIds)
        q.values << id;
    for (std::int32_t id : speciesIds)
        q.values << id;
    // A gear type or species that is not stored as a whole number matches no list: such rows are read
    // too, and left out with a word (addRow).
    q.sql =
        QStringLiteral("SELECT rowid, ") + SqlInterviewSource::interviewColumns() +
        QStringLiteral(", GearTypeID, SpeciesID, Week, CAST(strftime('%Y', FishingStartTime) AS INTEGER), "
                       "FishingStartTime, FishingEndTime IS NULL FROM tblCatchSurveys NOT INDEXED WHERE "
                       "rowid >= ? AND rowid <= ?") +
        reachText + QStringLiteral(" AND (GearTypeID IN (") + sqlPlaceholders(gearTypeIds.size()) +
        QStringLiteral(") OR typeof(GearTypeID) <> 'integer') AND (SpeciesID IN (") +
        sqlPlaceholders(speciesIds.size()) +
        QStringLiteral(") OR typeof(SpeciesID) <> 'integer') ORDER BY rowid");
    // Both callbacks hold this, so the source must outlive the read. A forgotten window keeps its
    // rows in m_rows but drops them from m_given, so finishRows neither indexes nor reports them.
    q.row = [this](const dao::PreparedStatement& st) { addRow(st); };
    q.forget = [this](qint64 first, qint64 last) { m_given.forget(first, last); };
    m_finished = false;
    return q;
}

// Columns of rowQuery: 0 rowid; 1 to 5 the interview columns (unit, Catch, UnitsOfGear,
// ObservationModeID, trip minutes); 6 GearTypeID; 7 SpeciesID; 8 Week; 9 the start year; 10
// FishingStartTime; 11 whether FishingEndTime is Null.
void SnapshotInterviewSource::addRow(const dao::PreparedStatement& st) {
    const qint64 rowid = st.columnInt(0);
    // Every row, left out or not, takes a slot in m_rows, and finishRows uses the places from
    // m_given as indexes into m_rows.
    const std::size_t place = m_given.add(rowid);
    m_rows.emplace_back();
    StoredRow& r = m_rows.back();
    std::int32_t gear = 0, species = 0;
    // The first column that fails names the row, and its later columns stay unread.
    if (!readId(st, 1, r.row.managementUnitId)) return leaveOut(place, rowid, "ManagementUnitID");
    if (!readNumber(st, 2, r.row.catchCount)) return leaveOut(place, rowid, "Catch");
    if (!readNumber(st, 3, r.row.unitsOfGear)) return leaveOut(place, rowid, "UnitsOfGear");
    if (!readNumber(st, 4, r.row.observationModeId)) return leaveOut(place, rowid, "ObservationModeID");
    // The contact method is recorded before the gear, species and date checks, so a row left out
    // by those checks still adds its method to what readScenarios looks up.
    if (r.row.observationModeId.isNull())
        m_nullMode = true;
    else
        m_modes.insert(r.row.observationModeId.toDouble());
    if (!readId(st, 6, gear)) return leaveOut(place, rowid, "GearTypeID");
    if (!readId(st, 7, species)) return leaveOut(place, rowid, "SpeciesID");
    if (!readNumber(st, 8, r.week)) return leaveOut(place, rowid, "Week");
    // A date SQLite cannot read has no year, and no trip minutes.
    r.startYear = taggedValueOf(st, 9);
    r.start = st.columnText(10);
    // A Null FishingStartTime is kept with a Null year, so it never falls in a period; only a
    // stored value that strftime cannot read is left out.
    if (r.startYear.isNull() && !st.isNull(10)) return leaveOut(place, rowid, "FishingStartTime");
    const TaggedValue minutes = taggedValueOf(st, 5);
    // Null minutes with a readable start and a stored end mean the end is unreadable. With a Null
    // end the row is kept with Null trip hours, which the gathering rejects.
    if (minutes.isNull() && !r.startYear.isNull() && st.columnInt(11) == 0)
        return leaveOut(place, rowid, "FishingEndTime");
    // For example, 90 minutes give 1.5 hours.
    r.row.tripHours = tripHoursOf(minutes);
    r.gear = gear;
    r.species = species;
}

void SnapshotInterviewSource::leaveOut(std::size_t place, qint64 rowid, const char* column) {
    m_rows.back().leftOut = true;
    m_leftOut.push_back({place, {QStringLiteral("tblCatchSurveys"), rowid, QLatin1String(column)}});
}

void SnapshotInterviewSource::clearRows() {
    m_rows.clear();
    m_given.clear();
    m_leftOut.clear();
    m_unreadable.clear();
    m_bySpeciesGear.clear();
    m_byWeek.clear();
    m_modes.clear();
    m_nullMode = false;
    m_kept = 0;
}

void SnapshotInterviewSource::finishRows() {
    m_bySpeciesGear.clear();
    m_byWeek.clear();
    m_unreadable.clear();
    m_kept = 0;
    // kept marks every kept place, left-out rows included, so the report below lists only rows
    // that are still kept.
    std::vector<char> kept(m_rows.size(), 0);
    for (std::size_t at : m_given.kept()) {
        kept[at] = 1;
        const StoredRow& r = m_rows[at];
        if (r.leftOut) continue;
        ++m_kept;
        m_bySpeciesGear[{r.species, r.gear}].push_back(at);
        std::int32_t week = 0;
        // A Week that is Null or not whole enters only the species and gear index, so weekly
        // questions never see it.
        if (isWhole(r.week, week)) m_byWeek[{r.species, r.gear, week}].push_back(at);
    }
    for (const auto& [at, value] : m_leftOut)
        if (kept[at]) m_unreadable.push_back(value);
    std::stable_sort(m_unreadable.begin(), m_unreadable.end(),
                     [](const UnreadableValue& x, const UnreadableValue& y) { return x.rowid < y.rowid; });
    m_finished = true;
}

// Mirrors the SQL of SqlInterviewSource::interviews. A Null year or week never matches, since a
// comparison with NULL is never true in SQL, and the end is compared byte by byte as stored text.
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
    if (!m_finished) finishRows();
    // A period the run does not ask was never read: answering it from what was read would be wrong.
    if (!m_asked.asks(period))
        throw std::logic_error("the interviews of a period that was not read were asked for");
    // Weekly questions use the week index and leave only the year to inPeriod; whole-period
    // questions scan every row of the species and gear type.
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
        // Units are tested per row, so the rows keep their stored order whatever the order of
        // units, and a unit listed twice adds no row twice.
        if (std::find(units.begin(), units.end(), r.row.managementUnitId) == units.end()) continue;
        if (inPeriod(r, period)) rows.push_back(r.row);
    }
    return rows;
}

void SnapshotInterviewSource::readScenarios(std::int32_t contactMethodScenarioId,
                                            std::int32_t aggregationScenarioId,
                                            const std::vector<std::int32_t>& units) {
    // m_scenariosRead is false while the caches fill, so answer runs each query; setting it at the
    // end turns any later miss into an error.
    m_scenariosRead = false;
    m_poolers.clear();
    m_lookups.clear();
    m_nullModeLookups.clear();
    m_modeLabels.clear();
    m_scenarioLabels.clear();
    // Only these units get a pooling group, so asking another unit's group later throws in answer.
    for (std::int32_t unit : units)
        poolingGroup(aggregationScenarioId, unit);
    for (double mode : m_modes) {
        estimatorLookup(contactMethodScenarioId, TaggedValue(mode));
        observationModeLabel(TaggedValue(mode));
    }
    // Rows with a Null contact method need the lookup under Null as well.
    if (m_nullMode) estimatorLookup(contactMethodScenarioId, TaggedValue::null());
    contactMethodScenarioLabel(contactMethodScenarioId);
    m_scenariosRead = true;
}

template <typename Map, typename Query>
const typename Map::mapped_type&
SnapshotInterviewSource::answer(Map& answers, const typename Map::key_type& key, Query&& query) {
    auto it = answers.find(key);
    if (it != answers.end()) return it->second;
    // What was read with the rows is all a run may ask: a later answer could come from another state
    // of the file.
    if (m_scenariosRead)
        throw std::logic_error("a saved query's answer that was not read with the rows was asked for");
    return answers.emplace(key, Map::mapped_type::of(query)).first->second;
}

std::vector<std::int32_t> SnapshotInterviewSource::poolingGroup(std::int32_t aggregationScenarioId,
                                                                std::int32_t unitId) {
    return answer(m_poolers, {aggregationScenarioId, unitId},
                  [&] { return runPoolerQuery(m_db, aggregationScenarioId, unitId); })
        .get();
}

std::optional<EstimatorLookup>
SnapshotInterviewSource::estimatorLookup(std::int32_t contactMethodScenarioId,
                                         const TaggedValue& observationModeId) {
    const auto lookup = [&] { return runEstimatorLookup(m_db, contactMethodScenarioId, observationModeId); };
    // An interview without a contact method: the lookup finds nothing for it.
    if (observationModeId.isNull()) return answer(m_nullModeLookups, contactMethodScenarioId, lookup).get();
    return answer(m_lookups, {contactMethodScenarioId, observationModeId.toDouble()}, lookup).get();
}

QString SnapshotInterviewSource::observationModeLabel(const TaggedValue& id) {
    // A Null method is labelled without a database read, so its label is not cached.
    if (id.isNull()) return cpue::observationModeLabel(m_db, id);
    return answer(m_modeLabels, id.toDouble(), [&] { return cpue::observationModeLabel(m_db, id); }).get();
}

QString SnapshotInterviewSource::contactMethodScenarioLabel(std::int32_t id) {
    return answer(m_scenarioLabels, id, [&] { return cpue::contactMethodScenarioLabel(m_db, id); }).get();
}

} // namespace vostra::cpue
