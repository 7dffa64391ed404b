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

bool contains(const std::vector<TaggedValue>& modes, const TaggedValue& mode) {
    if (mode.isNull()) return false;
    for (const TaggedValue& m : modes)
        if (isTrue(equals(m, mode))) return true;
    return false;
}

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
    if (x.isNull() || y.isNull()) return x.isNull() && !y.isNull();
    return x.toDouble() < y.toDouble();
}

} // namespace

TaggedValue SurveySnapshot::effortYear(const TaggedValue& calendarYear, const TaggedValue& storedWeek,
                                       const TaggedValue& month) {
    // A survey begun on a Sunday afternoon belongs to the next statistical week; on 31 December that
    // week is week 1 of the next year, and the survey is stored with week 1 beside its December date.
    if (calendarYear.isNull()) return calendarYear;
    if (equalsNumber(storedWeek, 1) && equalsNumber(month, 12))
        return TaggedValue(calendarYear.toInt32() + 1);
    return calendarYear;
}

void SurveySnapshot::clear() {
    m_gearCounts.clear();
    m_efforts.clear();
    m_effortsByBlock.clear();
    m_effortsByStart.clear();
    m_openings.clear();
}

void SurveySnapshot::load(const dao::Database& db, const std::vector<std::int32_t>& gearTypeIds,
                          const std::vector<std::int32_t>& speciesIds) {
    clear();
    for (const dao::SharedRead::Query& q : rowQueries(gearTypeIds, speciesIds, {}))
        dao::SharedRead::readAtOnce(db, q);
}

std::vector<dao::SharedRead::Query> SurveySnapshot::rowQueries(const std::vector<std::int32_t>& gearTypeIds,
                                                               const std::vector<std::int32_t>& speciesIds,
                                                               const cpue::AskedPeriods& asked) {
    std::vector<dao::SharedRead::Query> queries;
    if (gearTypeIds.empty()) return queries;
    const QString gearList = cpue::sqlPlaceholders(gearTypeIds.size());
    // The rows of other years and weeks are passed over in the tables themselves, before the other
    // tests; what is left is tested as each step's query tests it. The conditions hold for every row
    // a period can use.
    const bool bounded = !asked.everyRow();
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
        const QString reachText = cpue::andAll(reach, q.values);
        for (std::int32_t id : restValues)
            q.values << id;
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
              "TimeMUEntered) AS INTEGER), date(TimeMUEntered)",
              {years(QStringLiteral("TimeMUEntered"), firstYear),
               whole ? cpue::SqlCondition{} : week(QStringLiteral("Week"))},
              QStringLiteral("GearActivityID = 1 AND GearTypeID IN (%1)").arg(gearList), gearTypeIds);
    counts.row = [this](const dao::PreparedStatement& st) { addGearCount(st); };
    queries.push_back(std::move(counts));

    // A survey stored in week 1 with a December date counts in the next year: its own year is one less
    // than the year it counts in.
    dao::SharedRead::Query efforts = query(
        "tblEffortProfiles",
        "AccessSiteID, GearTypeID, TimeBlockID, Week, CAST(strftime('%Y', SurveyStartDate) AS INTEGER), "
        "CAST(strftime('%m', SurveyStartDate) AS INTEGER), SurveyStartDate, ObserverGearCount",
        {years(QStringLiteral("SurveyStartDate"), firstYear - 1), week(QStringLiteral("Week"))},
        QStringLiteral("GearActivityID = 1 AND ObservationModeID = 6 AND GearTypeID IN (%1)").arg(gearList),
        gearTypeIds);
    efforts.row = [this](const dao::PreparedStatement& st) { addEffort(st); };
    queries.push_back(std::move(efforts));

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
    ids.insert(ids.end(), speciesIds.begin(), speciesIds.end());
    dao::SharedRead::Query openings =
        query("tblAreaOpenings", "ManagementUnitID, GearTypeID, SpeciesID, Year, Week, NumberDaysOpen",
              openingsReach,
              QStringLiteral("GearTypeID IN (%1) AND SpeciesID IN (%2)")
                  .arg(gearList, cpue::sqlPlaceholders(speciesIds.size())),
              ids);
    openings.row = [this](const dao::PreparedStatement& st) { addOpening(st); };
    queries.push_back(std::move(openings));
    return queries;
}

void SurveySnapshot::addGearCount(const dao::PreparedStatement& counts) {
    GearCountRow r;
    r.unitId = static_cast<std::int32_t>(counts.columnInt(1));
    const auto gear = static_cast<std::int32_t>(counts.columnInt(2));
    r.mode = taggedValueOf(counts, 3);
    r.week = taggedValueOf(counts, 4);
    r.year = taggedValueOf(counts, 5);
    r.entered = counts.columnText(6);
    r.count = taggedValueOf(counts, 7);
    r.hasTime = !counts.isNull(8) && !counts.isNull(9);
    if (r.hasTime) {
        const auto hour = static_cast<std::int32_t>(counts.columnInt(8));
        const auto minute = static_cast<std::int32_t>(counts.columnInt(9));
        r.hourBlock = minute <= 30 ? hour : hour + 1;
    }
    const QByteArray day = counts.columnText(10);
    const QDate date = QDate::fromString(QString::fromLatin1(day), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        r.enteredDate = day + " 00:00:00";
        r.statisticalWeek = TaggedValue(static_cast<std::int32_t>(MInterface::StatisticalWeek(date)));
    } else {
        r.statisticalWeek = TaggedValue::null();
    }
    m_gearCounts[{r.unitId, gear}].push_back(std::move(r));
}

void SurveySnapshot::addEffort(const dao::PreparedStatement& efforts) {
    EffortRow r;
    r.site = static_cast<std::int32_t>(efforts.columnInt(1));
    const auto gear = static_cast<std::int32_t>(efforts.columnInt(2));
    r.timeBlock = static_cast<std::int32_t>(efforts.columnInt(3));
    r.week = taggedValueOf(efforts, 4);
    r.year = effortYear(taggedValueOf(efforts, 5), r.week, taggedValueOf(efforts, 6));
    r.start = efforts.columnText(7);
    r.count = taggedValueOf(efforts, 8);
    const std::size_t at = m_efforts.size();
    m_effortsByBlock[{r.site, gear, r.timeBlock}].push_back(at);
    m_effortsByStart[{r.site, gear, r.start}].push_back(at);
    m_efforts.push_back(std::move(r));
}

void SurveySnapshot::addOpening(const dao::PreparedStatement& openings) {
    const auto unit = static_cast<std::int32_t>(openings.columnInt(1));
    const auto gear = static_cast<std::int32_t>(openings.columnInt(2));
    const auto species = static_cast<std::int32_t>(openings.columnInt(3));
    m_openings[{unit, gear, species}].push_back(
        {taggedValueOf(openings, 4), taggedValueOf(openings, 5), taggedValueOf(openings, 6)});
}

std::vector<TaggedValue> SurveySnapshot::ibarGearCounts(const std::vector<TaggedValue>& modes,
                                                        std::int32_t unitId, std::int32_t gearTypeId,
                                                        const SurveyPeriod& period) const {
    std::vector<TaggedValue> out;
    const auto it = m_gearCounts.find({unitId, gearTypeId});
    if (it == m_gearCounts.end()) return out;
    for (const GearCountRow& r : it->second) {
        if (!contains(modes, r.mode)) continue;
        if (period.wholePeriod) {
            // The flight's date (its time left out) is compared with DateEnd.
            if (!atLeast(r.year, period.week.Year) || !atLeast(r.statisticalWeek, period.week.Week)) continue;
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
            if (!atLeast(r.year, period.week.Year) || !atLeast(r.week, period.week.Week)) continue;
            if (r.entered > period.dateEndMidnight) continue;
        } else if (!equalsNumber(r.year, period.week.Year) || !equalsNumber(r.week, period.week.Week)) {
            continue;
        }
        if (std::find(out.begin(), out.end(), r.hourBlock) == out.end()) out.push_back(r.hourBlock);
    }
    // Ascending: the hour positions of the cell must not depend on the order the flights were keyed in.
    std::sort(out.begin(), out.end());
    return out;
}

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
        const EffortRow& r = m_efforts[at];
        if (effortInPeriod(r, period)) out.push_back({r.count, r.start});
    }
    // By survey start; surveys of two observers that started at the same time by their counts, so that
    // the day positions do not depend on the order the surveys were keyed in.
    std::stable_sort(out.begin(), out.end(), [](const HourCount& x, const HourCount& y) {
        if (x.surveyStartDate != y.surveyStartDate) return x.surveyStartDate < y.surveyStartDate;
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
        const EffortRow& r = m_efforts[at];
        if (r.timeBlock < -1 || r.timeBlock > 24 || !effortInPeriod(r, period)) continue;
        anyRow = true;
        if (r.count.isNull()) continue;
        anyValue = true;
        sum += r.count.toDouble();
    }
    if (!anyRow || !anyValue) return TaggedValue::null();
    return TaggedValue(sum);
}

TaggedValue SurveySnapshot::daysOpen(std::int32_t unitId, std::int32_t gearTypeId, std::int32_t speciesId,
                                     const SurveyPeriod& period) const {
    const auto it = m_openings.find({unitId, gearTypeId, speciesId});
    if (it == m_openings.end()) return TaggedValue::null();
    if (!period.wholePeriod) {
        for (const OpeningRow& r : it->second)
            if (equalsNumber(r.year, period.week.Year) && equalsNumber(r.week, period.week.Week))
                return r.daysOpen;
        return TaggedValue::null();
    }
    bool any = false;
    double sum = 0.0;
    for (const OpeningRow& r : it->second) {
        if (!atLeast(r.year, period.week.Year) || !atLeast(r.week, period.week.Week) ||
            !atMost(r.year, period.dateEndYear) || !atMost(r.week, period.dateEndWeek))
            continue;
        if (r.daysOpen.isNull()) continue;
        any = true;
        sum += r.daysOpen.toDouble();
    }
    return any ? TaggedValue(sum) : TaggedValue::null();
}

} // namespace vostra::engine
