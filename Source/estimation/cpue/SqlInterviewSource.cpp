/*
 * Runs the gathering's queries straight against the database. SqlInterviewSource calls the free
 * functions on every question, with no caching, and SnapshotInterviewSource reuses
 * interviewColumns, tripHoursOf, runPoolerQuery, runEstimatorLookup and the label functions, so
 * both sources read the same values. Each database call goes through databaseCall, which turns an
 * AppError into an EngineFault; the label reads fall back to the bare number instead.
 */
#include "SqlInterviewSource.h"

#include "ColumnValues.h"
#include "EngineFault.h"
#include "dao/PreparedStatement.h"

namespace vostra::cpue {

using engine::EngineFault;

namespace {

// Rethrows an AppError as an EngineFault and passes f's result through unchanged.
template <typename F> auto databaseCall(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const AppError& e) {
        throw engineFaultOf(e);
    }
}

} // namespace

// Null stays Null; otherwise the result is minutes / 60, so 45 gives 0.75.
TaggedValue tripHoursOf(const TaggedValue& minutes) {
    if (minutes.isNull()) return TaggedValue::null();
    return TaggedValue(minutes.toDouble() / 60.0);
}

// Whole minutes are taken before subtracting: 10:59:50 to 11:00:10 gives 1 minute, and 10:00:00 to
// 10:59:59 gives 59. A time that strftime cannot read makes the result Null.
QString SqlInterviewSource::interviewColumns() {
    // DateDiff in minutes counts the minute boundaries between the two times: the difference of the
    // whole minutes since the epoch.
    return QStringLiteral("ManagementUnitID, Catch, UnitsOfGear, ObservationModeID, "
                          "CAST(strftime('%s', FishingEndTime) AS INTEGER) / 60 - CAST(strftime('%s', "
                          "FishingStartTime) AS INTEGER) / 60");
}

std::vector<InterviewRow> SqlInterviewSource::interviews(const std::vector<std::int32_t>& units,
                                                         std::int32_t gearTypeId, std::int32_t speciesId,
                                                         const GatheringPeriod& period) {
    return databaseCall([&] {
        QString sql = QStringLiteral("SELECT ") + interviewColumns() +
                      QStringLiteral(" FROM tblCatchSurveys WHERE ManagementUnitID IN (") +
                      sqlPlaceholders(units.size()) +
                      QStringLiteral(") AND GearTypeID = ? AND SpeciesID = ? AND ");
        // Whole period: from the first week's year and week on, up to DateEnd. Weekly: that year
        // and week only. Both are ordered by rowid, the insertion order.
        if (period.wholePeriod)
            sql += QStringLiteral("CAST(strftime('%Y', FishingStartTime) AS INTEGER) >= ? AND Week >= ? "
                                  "AND FishingStartTime <= ?");
        else
            sql += QStringLiteral("CAST(strftime('%Y', FishingStartTime) AS INTEGER) = ? AND Week = ?");
        sql += QStringLiteral(" ORDER BY rowid");
        dao::PreparedStatement st(m_db, sql);
        // Parameters are bound in placeholder order from 1: the units, gear, species, year and
        // week, then DateEnd for the whole period only.
        int index = 1;
        for (std::int32_t unit : units)
            st.bindInt(index++, unit);
        st.bindInt(index++, gearTypeId);
        st.bindInt(index++, speciesId);
        st.bindInt(index++, period.week.Year);
        st.bindInt(index++, period.week.Week);
        if (period.wholePeriod) st.bindText(index++, QString::fromUtf8(period.dateEnd));
        std::vector<InterviewRow> rows;
        while (st.step()) {
            InterviewRow row;
            // Columns 0 to 4 follow interviewColumns, and the minutes become hours here, as in
            // SnapshotInterviewSource::addRow.
            row.managementUnitId = static_cast<std::int32_t>(st.columnInt(0));
            row.catchCount = taggedValueOf(st, 1);
            row.unitsOfGear = taggedValueOf(st, 2);
            row.observationModeId = taggedValueOf(st, 3);
            row.tripHours = tripHoursOf(taggedValueOf(st, 4));
            rows.push_back(row);
        }
        return rows;
    });
}

std::vector<std::int32_t> runPoolerQuery(const dao::Database& db, std::int32_t aggregationScenarioId,
                                         std::int32_t unitId) {
    return databaseCall([&] {
        // Parameter 0 is the aggregation scenario and parameter 1 the unit; the group's units come
        // from the first column of each row, in the recordset's order.
        dao::QueryDef q = db.QueryDefs(QStringLiteral("sqryInterviewMuPooler"));
        q.setParameter(0, aggregationScenarioId);
        q.setParameter(1, unitId);
        const dao::Recordset rs = q.OpenRecordset();
        std::vector<std::int32_t> units;
        for (const auto& row : rs.rows()) {
            // A row with no column counts as Null and so faults.
            const TaggedValue id = row.empty() ? TaggedValue::null() : taggedValueOf(row[0]);
            // The IDs go into an In list: they must be numbers.
            if (id.isNull())
                throw EngineFault(EngineFault::kTypeMismatch,
                                  "The pooling group of management unit " + std::to_string(unitId) +
                                      " holds a unit that is not a number",
                                  "sqryInterviewMuPooler");
            units.push_back(id.toInt32());
        }
        return units;
    });
}

std::optional<EstimatorLookup> runEstimatorLookup(const dao::Database& db,
                                                  std::int32_t contactMethodScenarioId,
                                                  const TaggedValue& observationModeId) {
    return databaseCall([&]() -> std::optional<EstimatorLookup> {
        dao::QueryDef q = db.QueryDefs(QStringLiteral("sqryCpueEstimatorLookup"));
        // A Null contact method is bound as a null QVariant, any other as a double.
        q.setParameter(0, contactMethodScenarioId);
        q.setParameter(1, observationModeId.isNull() ? QVariant() : QVariant(observationModeId.toDouble()));
        const dao::Recordset rs = q.OpenRecordset();
        // Only the first row is read, and a missing column leaves its field Null, which the
        // gathering treats as a rejection.
        if (rs.rows().empty()) return std::nullopt;
        const auto& first = rs.rows().front();
        EstimatorLookup lookup;
        lookup.estimatorType = first.size() > 0 ? taggedValueOf(first[0]) : TaggedValue::null();
        lookup.minimumMinutes = first.size() > 1 ? taggedValueOf(first[1]) : TaggedValue::null();
        return lookup;
    });
}

namespace {

// Gives "number (name)" when the first row holds a non-empty name. It gives the number alone when
// there is no row, when the name is Null or empty, or on a database error.
QString labelOf(const dao::Database& db, const QString& sql, const QString& number, const QVariant& id) {
    try {
        const dao::Recordset rs = db.OpenRecordset(sql, {id});
        if (!rs.rows().empty() && rs.rows()[0][0].isValid() && !rs.rows()[0][0].toString().isEmpty())
            return number + QStringLiteral(" (") + rs.rows()[0][0].toString() + QLatin1Char(')');
    } catch (const AppError&) {
        // A name is only a help for the reader; the number alone will do.
    }
    return number;
}

// Whole values print without a fraction (5.0 gives "5", 5.25 gives "5.25"), and Null prints
// "(none)".
QString numberText(const TaggedValue& v) {
    if (v.isNull()) return QStringLiteral("(none)");
    const double d = v.toDouble();
    if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
    return QString::number(d);
}

} // namespace

QString observationModeLabel(const dao::Database& db, const TaggedValue& observationModeId) {
    // A Null contact method is labelled "(none)" without a query.
    if (observationModeId.isNull()) return numberText(observationModeId);
    return labelOf(
        db, QStringLiteral("SELECT Name FROM tblObservationModeDescriptions WHERE ObservationModeID = ?"),
        numberText(observationModeId), QVariant(observationModeId.toDouble()));
}

QString contactMethodScenarioLabel(const dao::Database& db, std::int32_t id) {
    return labelOf(db,
                   QStringLiteral("SELECT Name FROM tblCpueContactMethodEstimatorScenarios "
                                  "WHERE Cpue_ContactMethodEstimatorScenarioID = ?"),
                   QString::number(id), QVariant(id));
}

// Each call queries the database again, and nothing is kept between calls.
std::vector<std::int32_t> SqlInterviewSource::poolingGroup(std::int32_t aggregationScenarioId,
                                                           std::int32_t unitId) {
    return runPoolerQuery(m_db, aggregationScenarioId, unitId);
}

std::optional<EstimatorLookup> SqlInterviewSource::estimatorLookup(std::int32_t contactMethodScenarioId,
                                                                   const TaggedValue& observationModeId) {
    return runEstimatorLookup(m_db, contactMethodScenarioId, observationModeId);
}

QString SqlInterviewSource::observationModeLabel(const TaggedValue& id) {
    return cpue::observationModeLabel(m_db, id);
}
QString SqlInterviewSource::contactMethodScenarioLabel(std::int32_t id) {
    return cpue::contactMethodScenarioLabel(m_db, id);
}

} // namespace vostra::cpue
