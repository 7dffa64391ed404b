/*
 * Holds in memory the survey rows a run needs from tblGearCount, tblEffortProfiles and
 * tblAreaOpenings and answers the Ibar, Pbar and openings lookups from them. rowQueries builds one
 * SELECT per table. Each query carries a row callback that parses a row into its Given store, or
 * leaves it out naming the first unreadable column, and a forget callback that drops a rowid
 * range. load runs the queries at once. finishRows then indexes the kept rows by their lookup keys
 * and collects the unreadable values. The lookups filter the indexed rows by mode and period, so
 * finishRows has to run after the reads and before any lookup.
 */
#include "SurveySnapshot.h"

#include "ColumnValues.h"
#include "MInterface.h"
#include "dao/PreparedStatement.h"

#include <QDate>
#include <QStringList>
#include <algorithm>

namespace vostra::engine {

using cpue::taggedValueOf;

namespace {

// A Null mode is in no list, even one holding Null; any other mode matches when equals reports
// true for some entry.
bool contains(const std::vector<TaggedValue>& modes, const TaggedValue& mode) {
    if (mode.isNull()) return false;
    for (const TaggedValue& m : modes)
        if (isTrue(equals(m, mode))) return true;
    return false;
}

// A Null value fails all three of these tests, so a row with a Null year, week or count never
// falls into a period through them.
bool equalsNumber(const TaggedValue& v, double n) {
    return !v.isNull() && v.toDouble() == n;
}
bool atLeast(const TaggedValue& v, double n) {
    return !v.isNull() && v.toDouble() >= n;
}
bool atMost(const TaggedValue& v, double n) {
    return !v.isNull() && v.toDouble() <= n;
}

// A strict order of counts: Null first, then by value.
bool countBefore(const TaggedValue& x, const TaggedValue& y) {
    // Two Nulls are neither before the other, which keeps the order strict for the stable sorts.
    if (x.isNull() || y.isNull()) return x.isNull() && !y.isNull();
    return x.toDouble() < y.toDouble();
}

} // namespace

TaggedValue SurveySnapshot::effortYear(const TaggedValue& calendarYear, const TaggedValue& storedWeek,
                                       const TaggedValue& month) {
    // A survey begun on a Sunday afternoon belongs to the next statistical week; on 31 December that
    // week is week 1 of the next year, and the survey is stored with week 1 beside its December date.
    if (calendarYear.isNull()) return calendarYear;
    // Example: calendar year 2020, stored week 1 and month 12 give 2021; a Null week or month
    // keeps the calendar year.
    if (equalsNumber(storedWeek, 1) && equalsNumber(month, 12))
        return TaggedValue(calendarYear.toInt32() + 1);
    return calendarYear;
}

void SurveySnapshot::clear() {
    // Empties the raw rows as well as the indexes, so load starts from nothing.
    m_givenCounts.clear();
    m_givenEfforts.clear();
    m_givenOpenings.clear();
    m_unreadable.clear();
    m_gearCounts.clear();
    m_effortsByBlock.clear();
    m_effortsByStart.clear();
    m_openings.clear();
}

void SurveySnapshot::load(const dao::Database& db, const std::vector<std::int32_t>& gearTypeIds,
                          const std::vector<std::int32_t>& speciesIds) {
    clear();
    // load passes a default-constructed AskedPeriods to rowQueries.
    for (const dao::SharedRead::Query& q : rowQueries(gearTypeIds, speciesIds, {}))
        dao::SharedRead::readAtOnce(db, q);
    finishRows();
}

// Any table name other than the two tested gets the tblAreaOpenings columns.
QStringList SurveySnapshot::keyColumns(const QString& table) {
    if (table == QLatin1String("tblGearCount"))
        return {QStringLiteral("ManagementUnitID"), QStringLiteral("TimeMUEntered"),
                QStringLiteral("PrimaryObserverID"), QStringLiteral("GearTypeID"),
                QStringLiteral("GearActivityID")};
    if (table == QLatin1String("tblEffortProfiles"))
        return {QStringLiteral("AccessSiteID"),      QStringLiteral("SurveyStartDate"),
                QStringLiteral("PrimaryObserverID"), QStringLiteral("GearTypeID"),
                QStringLiteral("GearActivityID"),    QStringLiteral("TimeBlockID")};
    return {QStringLiteral("StartOpening"), QStringLiteral("EndOpening"), QStringLiteral("ManagementUnitID"),
            QStringLiteral("GearTypeID"), QStringLiteral("SpeciesID")};
}

template <typename Row>
std::vector<std::size_t> SurveySnapshot::Given<Row>::kept(std::vector<cpue::UnreadableValue>& told) const {
    // The positions still held after any forgets; unreadable values are reported only for these.
    std::vector<std::size_t> places = this->places.kept();
    // A flag per row position makes each membership test below a direct lookup.
    std::vector<char> held(rows.size(), 0);
    for (std::size_t at : places)
        held[at] = 1;
    std::vector<cpue::UnreadableValue> values;
    for (const auto& [at, value] : leftOut)
        if (held[at]) values.push_back(value);
    // Stable, so the values of one row keep their column order while the rows come out by rowid.
    std::stable_sort(
        values.begin(), values.end(),
        [](const cpue::UnreadableValue& x, const cpue::UnreadableValue& y) { return x.rowid < y.rowid; });
    told.insert(told.end(), values.begin(), values.end());
    // Rows with an unreadable value are reported above and then dropped from the positions handed
    // back.
    places.erase(
        std::remove_if(places.begin(), places.end(), [this](std::size_t at) { return rows[at].leftOut; }),
        places.end());
    return places;
}

void SurveySnapshot::finishRows() {
    // The indexes are rebuilt from scratch and m_unreadable is cleared, so a second call after
    // more reads or forgets lists nothing twice.
    m_unreadable.clear();
    m_gearCounts.clear();
    m_effortsByBlock.clear();
    m_effortsByStart.clear();
    m_openings.clear();
    // The three kept calls run in this order, so unreadable gear counts are listed before efforts,
    // and efforts before openings.
    for (std::size_t at : m_givenCounts.kept(m_unreadable)) {
        const GearCountRow& r = m_givenCounts.rows[at];
        m_gearCounts[{r.unitId, r.gear}].push_back(r);
    }
    for (std::size_t at : m_givenEfforts.kept(m_unreadable)) {
        const EffortRow& r = m_givenEfforts.rows[at];
        // Each effort is indexed twice by its position, not copied: by hour block for hourCounts
        // and by start text for dailyTotal.
        m_effortsByBlock[{r.site, r.gear, r.timeBlock}].push_back(at);
        m_effortsByStart[{r.site, r.gear, r.start}].push_back(at);
    }
    for (std::size_t at : m_givenOpenings.kept(m_unreadable)) {
        const OpeningRow& r = m_givenOpenings.rows[at];
        m_openings[{r.unit, r.gear, r.species}].push_back(r);
    }
}

std::vector<dao::SharedRead::Query> SurveySnapshot::rowQueries(const std::vector<std::int32_t>& gearTypeIds,
                                                               const std::vector<std::int32_t>& speciesIds,
                                                               const cpue::AskedPeriods& asked) {
    std::vector<dao::SharedRead::Query> queries;
    // Without gear types nothing is read, not even the openings.
    if (gearTypeIds.empty()) return queries;
    // An identifier that is not stored as a whole number matches no list: such rows are read too, and
    // left out with a word.
    const QString gearList = cpue::sqlPlaceholders(gearTypeIds.size());
    const auto listed = [](const char* column, const QString& list) {
        // Example: listed("GearTypeID", "?, ?") gives "(GearTypeID IN (?, ?) OR typeof(GearTypeID)
        // <> 'integer')".
        return QStringLiteral("(%1 IN (%2) OR typeof(%1) <> 'integer')").arg(QLatin1String(column), list);
    };
    // The rows of other years and weeks are passed over in the tables themselves, before the other
    // tests; what is left is tested as each step's query tests it. The conditions hold for every row
    // a period can use.
    const bool bounded = !asked.everyRow();
    // Over the whole period the years run from the first asked year to the year of DateEnd, and
    // the weeks from the first asked week upward.
    const bool whole = bounded && asked.wholePeriod;
    const std::int32_t firstYear = bounded ? asked.firstYear() : 0;
    const std::int32_t lastYear = !bounded ? 0 : whole ? asked.dateEndYear : asked.lastYear();
    const auto years = [&](const QString& column, std::int32_t first) {
        return bounded ? cpue::yearCondition(column, first, lastYear, whole) : cpue::SqlCondition{};
    };
    const auto week = [&](const QString& column) {
        if (!bounded) return cpue::SqlCondition{};
        if (whole)
            return cpue::SqlCondition{column + QStringLiteral(" >= ?"),
                                      {std::int32_t(asked.weeks.front().Week)}};
        return cpue::weekCondition(column, asked.weeks);
    };
    // "SELECT rowid, <columns> FROM <table> NOT INDEXED WHERE <window> AND <reach> AND <rest>", the
    // reach's values first.
    const auto query = [&](const char* table, const char* columns,
                           const std::vector<cpue::SqlCondition>& reach, const QString& rest,
                           const std::vector<std::int32_t>& restValues) {
        dao::SharedRead::Query q;
        q.table = QLatin1String(table);
        // The reach's values go into q.values before the rest's, the same order as their
        // placeholders in the text.
        const QString reachText = cpue::andAll(reach, q.values);
        for (std::int32_t id : restValues)
            q.values << id;
        // Every query scans its table in rowid order, with the rowid range given by the two
        // leading placeholders.
        q.sql = QStringLiteral("SELECT rowid, %1 FROM %2 NOT INDEXED WHERE rowid >= ? AND rowid <= ?")
                    .arg(QLatin1String(columns), q.table) +
                reachText + QStringLiteral(" AND ") + rest + QStringLiteral(" ORDER BY rowid");
        return q;
    };

    // Over the whole period the Ibar step weighs a flight by the statistical week of its date, not by
    // its stored week: only the years bound those rows.
    dao::SharedRead::Query counts =
        query("tblGearCount",
              "ManagementUnitID, GearTypeID, ObservationModeID, Week, CAST(strftime('%Y', TimeMUEntered) AS "
              "INTEGER), "
              "TimeMUEntered, GearCount, CAST(strftime('%H', TimeMUEntered) AS INTEGER), CAST(strftime('%M', "
              "TimeMUEntered) AS INTEGER), date(TimeMUEntered), GearActivityID",
              {years(QStringLiteral("TimeMUEntered"), firstYear),
               whole ? cpue::SqlCondition{} : week(QStringLiteral("Week"))},
              QStringLiteral("(GearActivityID = 1 OR typeof(GearActivityID) <> 'integer') AND ") +
                  listed("GearTypeID", gearList),
              gearTypeIds);
    // The callback reads by position: 1 unit, 2 gear, 3 mode, 4 Week, 5 year, 6 TimeMUEntered, 7
    // GearCount, 8 hour, 9 minute, 10 date, 11 activity.
    counts.row = [this](const dao::PreparedStatement& st) { addGearCount(st); };
    // A forgotten rowid range drops those rows' positions, so the next finishRows neither indexes
    // nor reports them.
    counts.forget = [this](qint64 first, qint64 last) { m_givenCounts.places.forget(first, last); };
    queries.push_back(std::move(counts));

    // A survey stored in week 1 with a December date counts in the next year: its own year is one less
    // than the year it counts in.
    dao::SharedRead::Query efforts = query(
        "tblEffortProfiles",
        "AccessSiteID, GearTypeID, TimeBlockID, Week, CAST(strftime('%Y', SurveyStartDate) AS INTEGER), "
        "CAST(strftime('%m', SurveyStartDate) AS INTEGER), SurveyStartDate, ObserverGearCount, "
        "GearActivityID, "
        "ObservationModeID",
        {years(QStringLiteral("SurveyStartDate"), firstYear - 1), week(QStringLiteral("Week"))},
        QStringLiteral(
            "(GearActivityID = 1 OR typeof(GearActivityID) <> 'integer') AND (ObservationModeID = 6 OR "
            "typeof(ObservationModeID) NOT IN ('integer', 'null')) AND ") +
            listed("GearTypeID", gearList),
        gearTypeIds);
    // Only mode 6 is read as an integer; other non-Null modes are read so that they can be left
    // out with a word, and a Null mode fails both tests and is never read.
    efforts.row = [this](const dao::PreparedStatement& st) { addEffort(st); };
    efforts.forget = [this](qint64 first, qint64 last) { m_givenEfforts.places.forget(first, last); };
    queries.push_back(std::move(efforts));

    // With no species the openings are not read, and daysOpen then answers Null for everything.
    if (speciesIds.empty()) return queries;
    std::vector<cpue::SqlCondition> openingsReach;
    if (whole) {
        openingsReach.push_back(cpue::rangeCondition(QStringLiteral("Year"), firstYear, asked.dateEndYear));
        openingsReach.push_back(
            cpue::rangeCondition(QStringLiteral("Week"), asked.weeks.front().Week, asked.dateEndWeek));
    } else if (bounded) {
        openingsReach.push_back(cpue::rangeCondition(QStringLiteral("Year"), firstYear, lastYear));
        openingsReach.push_back(cpue::weekCondition(QStringLiteral("Week"), asked.weeks));
    }
    std::vector<std::int32_t> ids = gearTypeIds;
    // Gear ids first, then species ids, in the order of the two IN lists in the text.
    ids.insert(ids.end(), speciesIds.begin(), speciesIds.end());
    dao::SharedRead::Query openings =
        query("tblAreaOpenings", "ManagementUnitID, GearTypeID, SpeciesID, Year, Week, NumberDaysOpen",
              openingsReach,
              listed("GearTypeID", gearList) + QStringLiteral(" AND ") +
                  listed("SpeciesID", cpue::sqlPlaceholders(speciesIds.size())),
              ids);
    openings.row = [this](const dao::PreparedStatement& st) { addOpening(st); };
    openings.forget = [this](qint64 first, qint64 last) { m_givenOpenings.places.forget(first, last); };
    queries.push_back(std::move(openings));
    return queries;
}

void SurveySnapshot::addGearCount(const dao::PreparedStatement& counts) {
    const char* table = "tblGearCount";
    const qint64 rowid = counts.columnInt(0);
    GearCountRow& r = m_givenCounts.add(rowid);
    std::int32_t activity = 0;
    // add has already given the row its place, so a failing read marks that place as left out; the
    // fields after it stay unset.
    if (!cpue::readId(counts, 1, r.unitId)) return m_givenCounts.leaveOut(table, rowid, "ManagementUnitID");
    if (!cpue::readId(counts, 2, r.gear)) return m_givenCounts.leaveOut(table, rowid, "GearTypeID");
    if (!cpue::readNumber(counts, 3, r.mode))
        return m_givenCounts.leaveOut(table, rowid, "ObservationModeID");
    if (!cpue::readNumber(counts, 4, r.week)) return m_givenCounts.leaveOut(table, rowid, "Week");
    if (!cpue::readNumber(counts, 7, r.count)) return m_givenCounts.leaveOut(table, rowid, "GearCount");
    if (!cpue::readId(counts, 11, activity)) return m_givenCounts.leaveOut(table, rowid, "GearActivityID");
    // A time SQLite cannot read as a date has no year.
    r.year = taggedValueOf(counts, 5);
    // A Null year with a time present means SQLite could not read the time as a date; a row with
    // no time stays with a Null year.
    if (r.year.isNull() && !counts.isNull(6)) return m_givenCounts.leaveOut(table, rowid, "TimeMUEntered");
    r.entered = counts.columnText(6);
    r.hasTime = !counts.isNull(8) && !counts.isNull(9);
    if (r.hasTime) {
        const auto hour = static_cast<std::int32_t>(counts.columnInt(8));
        const auto minute = static_cast<std::int32_t>(counts.columnInt(9));
        // A flight in the first half hour counts in its own hour block, later ones in the next:
        // 9:30 gives 9, 9:31 gives 10, and 23:45 gives 24.
        r.hourBlock = minute <= 30 ? hour : hour + 1;
    }
    const QByteArray day = counts.columnText(10);
    const QDate date = QDate::fromString(QString::fromLatin1(day), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        // The date with a midnight time is the text ibarGearCounts compares with period.dateEnd.
        r.enteredDate = day + " 00:00:00";
        r.statisticalWeek = TaggedValue(static_cast<std::int32_t>(MInterface::StatisticalWeek(date)));
    } else {
        // Without a readable date the statistical week is Null, so the flight fails every
        // whole-period test in ibarGearCounts.
        r.statisticalWeek = TaggedValue::null();
    }
}

void SurveySnapshot::addEffort(const dao::PreparedStatement& efforts) {
    const char* table = "tblEffortProfiles";
    const qint64 rowid = efforts.columnInt(0);
    EffortRow& r = m_givenEfforts.add(rowid);
    std::int32_t activity = 0, mode = 0;
    if (!cpue::readId(efforts, 1, r.site)) return m_givenEfforts.leaveOut(table, rowid, "AccessSiteID");
    if (!cpue::readId(efforts, 2, r.gear)) return m_givenEfforts.leaveOut(table, rowid, "GearTypeID");
    if (!cpue::readId(efforts, 3, r.timeBlock)) return m_givenEfforts.leaveOut(table, rowid, "TimeBlockID");
    if (!cpue::readNumber(efforts, 4, r.week)) return m_givenEfforts.leaveOut(table, rowid, "Week");
    if (!cpue::readNumber(efforts, 8, r.count))
        return m_givenEfforts.leaveOut(table, rowid, "ObserverGearCount");
    if (!cpue::readId(efforts, 9, activity)) return m_givenEfforts.leaveOut(table, rowid, "GearActivityID");
    if (!cpue::readId(efforts, 10, mode)) return m_givenEfforts.leaveOut(table, rowid, "ObservationModeID");
    const TaggedValue year = taggedValueOf(efforts, 5);
    if (year.isNull() && !efforts.isNull(7)) return m_givenEfforts.leaveOut(table, rowid, "SurveyStartDate");
    // The year is the one the survey counts in, one more than its calendar year for a week-1
    // survey dated in December.
    r.year = effortYear(year, r.week, taggedValueOf(efforts, 6));
    r.start = efforts.columnText(7);
}

void SurveySnapshot::addOpening(const dao::PreparedStatement& openings) {
    const char* table = "tblAreaOpenings";
    const qint64 rowid = openings.columnInt(0);
    OpeningRow& r = m_givenOpenings.add(rowid);
    if (!cpue::readId(openings, 1, r.unit)) return m_givenOpenings.leaveOut(table, rowid, "ManagementUnitID");
    if (!cpue::readId(openings, 2, r.gear)) return m_givenOpenings.leaveOut(table, rowid, "GearTypeID");
    if (!cpue::readId(openings, 3, r.species)) return m_givenOpenings.leaveOut(table, rowid, "SpeciesID");
    if (!cpue::readNumber(openings, 4, r.year)) return m_givenOpenings.leaveOut(table, rowid, "Year");
    if (!cpue::readNumber(openings, 5, r.week)) return m_givenOpenings.leaveOut(table, rowid, "Week");
    if (!cpue::readNumber(openings, 6, r.daysOpen))
        return m_givenOpenings.leaveOut(table, rowid, "NumberDaysOpen");
}

std::vector<TaggedValue> SurveySnapshot::ibarGearCounts(const std::vector<TaggedValue>& modes,
                                                        std::int32_t unitId, std::int32_t gearTypeId,
                                                        const SurveyPeriod& period) const {
    std::vector<TaggedValue> out;
    const auto it = m_gearCounts.find({unitId, gearTypeId});
    if (it == m_gearCounts.end()) return out;
    for (const GearCountRow& r : it->second) {
        // Mode is tested first; a Null or unlisted mode drops the row whatever its period.
        if (!contains(modes, r.mode)) continue;
        if (period.wholePeriod) {
            // The flight's date (its time left out) is compared with DateEnd.
            if (!atLeast(r.year, period.week.Year) || !atLeast(r.statisticalWeek, period.week.Week)) continue;
            // A flight without a readable date has an empty enteredDate and never counts over the
            // whole period.
            if (r.enteredDate.isEmpty() || r.enteredDate > period.dateEnd) continue;
        } else if (!equalsNumber(r.week, period.week.Week) || !equalsNumber(r.year, period.week.Year)) {
            continue;
        }
        out.push_back(r.count);
    }
    return out;
}

std::vector<std::int32_t> SurveySnapshot::hoursFlown(const std::vector<TaggedValue>& modes,
                                                     std::int32_t unitId, std::int32_t gearTypeId,
                                                     const SurveyPeriod& period) const {
    std::vector<std::int32_t> out;
    const auto it = m_gearCounts.find({unitId, gearTypeId});
    if (it == m_gearCounts.end()) return out;
    for (const GearCountRow& r : it->second) {
        if (!r.hasTime || !contains(modes, r.mode)) continue;
        if (period.wholePeriod) {
            // Unlike ibarGearCounts, the whole period here tests the stored week and compares the
            // full entered time with dateEndMidnight.
            if (!atLeast(r.year, period.week.Year) || !atLeast(r.week, period.week.Week)) continue;
            if (r.entered > period.dateEndMidnight) continue;
        } else if (!equalsNumber(r.year, period.week.Year) || !equalsNumber(r.week, period.week.Week)) {
            continue;
        }
        // One entry per hour block: flights at 9:10 and 9:25 both give block 9 once.
        if (std::find(out.begin(), out.end(), r.hourBlock) == out.end()) out.push_back(r.hourBlock);
    }
    // Ascending: the hour positions of the cell must not depend on the order the flights were keyed in.
    std::sort(out.begin(), out.end());
    return out;
}

// Shared by hourCounts and dailyTotal, so both lookups apply the same period test to an effort
// row.
bool SurveySnapshot::effortInPeriod(const EffortRow& r, const SurveyPeriod& period) const {
    if (period.wholePeriod)
        return atLeast(r.year, period.week.Year) && atLeast(r.week, period.week.Week) &&
               r.start <= period.dateEndMidnight;
    return equalsNumber(r.week, period.week.Week) && equalsNumber(r.year, period.week.Year);
}

std::vector<SurveySnapshot::HourCount> SurveySnapshot::hourCounts(std::int32_t accessSiteId,
                                                                  std::int32_t hourBlock,
                                                                  std::int32_t gearTypeId,
                                                                  const SurveyPeriod& period) const {
    std::vector<HourCount> out;
    const auto it = m_effortsByBlock.find({accessSiteId, gearTypeId, hourBlock});
    if (it == m_effortsByBlock.end()) return out;
    for (std::size_t at : it->second) {
        const EffortRow& r = m_givenEfforts.rows[at];
        if (effortInPeriod(r, period)) out.push_back({r.count, r.start});
    }
    // By survey start; surveys of two observers that started at the same time by their counts, so that
    // the day positions do not depend on the order the surveys were keyed in.
    std::stable_sort(out.begin(), out.end(), [](const HourCount& x, const HourCount& y) {
        if (x.surveyStartDate != y.surveyStartDate) return x.surveyStartDate < y.surveyStartDate;
        // Example: two surveys with the same start and counts Null and 3 come out Null first.
        return countBefore(x.count, y.count);
    });
    return out;
}

TaggedValue SurveySnapshot::dailyTotal(std::int32_t accessSiteId, std::int32_t gearTypeId,
                                       const QByteArray& surveyStartDate, const SurveyPeriod& period) const {
    // Weekly, the survey's start is written to the minute, so a survey whose stored start carries
    // seconds is not found by it. Over the whole period the totals are grouped by the stored start
    // and the row's own start picks its group.
    const QByteArray start = period.wholePeriod ? surveyStartDate : surveyStartDate.left(16) + ":00";
    const auto it = m_effortsByStart.find({accessSiteId, gearTypeId, start});
    if (it == m_effortsByStart.end()) return TaggedValue::null();
    bool anyRow = false;
    bool anyValue = false;
    double sum = 0.0;
    for (std::size_t at : it->second) {
        const EffortRow& r = m_givenEfforts.rows[at];
        // Rows whose time block lies outside -1 to 24, or outside the period, add nothing to the
        // total.
        if (r.timeBlock < -1 || r.timeBlock > 24 || !effortInPeriod(r, period)) continue;
        anyRow = true;
        if (r.count.isNull()) continue;
        anyValue = true;
        sum += r.count.toDouble();
    }
    // Null when no row qualifies or every qualifying count is Null; real zeros still sum to 0.
    if (!anyRow || !anyValue) return TaggedValue::null();
    return TaggedValue(sum);
}

TaggedValue SurveySnapshot::daysOpen(std::int32_t unitId, std::int32_t gearTypeId, std::int32_t speciesId,
                                     const SurveyPeriod& period) const {
    const auto it = m_openings.find({unitId, gearTypeId, speciesId});
    if (it == m_openings.end()) return TaggedValue::null();
    if (!period.wholePeriod) {
        // Weekly, the first matching row's value is returned as it is, Null included.
        for (const OpeningRow& r : it->second)
            if (equalsNumber(r.year, period.week.Year) && equalsNumber(r.week, period.week.Week))
                return r.daysOpen;
        return TaggedValue::null();
    }
    bool any = false;
    double sum = 0.0;
    for (const OpeningRow& r : it->second) {
        // Year and week are each held to both bounds on their own: the year from the first asked
        // year to dateEndYear, the week from the first asked week to dateEndWeek.
        if (!atLeast(r.year, period.week.Year) || !atLeast(r.week, period.week.Week) ||
            !atMost(r.year, period.dateEndYear) || !atMost(r.week, period.dateEndWeek))
            continue;
        if (r.daysOpen.isNull()) continue;
        any = true;
        sum += r.daysOpen.toDouble();
    }
    // Null when no row in range has a number; Null rows are skipped rather than ending the sum.
    return any ? TaggedValue(sum) : TaggedValue::null();
}

} // namespace vostra::engine
