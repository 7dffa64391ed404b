#pragma once

#include "AskedPeriods.h"
#include "ColumnValues.h"
#include "TaggedValue.h"
#include "WeekYear.h"
#include "dao/Database.h"
#include "dao/reads/SharedRead.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

namespace vostra::engine {

// The period of an Ibar, Pbar or days-open question.
//   Weekly: the statistical week `week` (its Week and calendar Year).
//   Whole period: from the estimate's first week `week` (year and week compared separately) up to
//   DateEnd.
struct SurveyPeriod {
    bool wholePeriod = false;
    WeekYear week;
    QByteArray dateEnd;         // DateEnd as stored, "yyyy-MM-dd HH:mm:ss"
    QByteArray dateEndMidnight; // the start of DateEnd's day
    std::int32_t dateEndYear = 0;
    std::int32_t dateEndWeek = 0; // statistical week of DateEnd
};

// The over-flight counts, 24-hour effort surveys and fishery openings an estimation run reads, loaded
// once (active gear of the estimate's gear types, in insertion order; of a run, only the rows its
// periods can reach) and answered from memory. Each
// answer is what the step's query returns, row for row: rows in insertion order where the query sets
// no order, except where the order decides a position of the Pbar cell (hour blocks, survey days),
// which is fixed by the data itself, never by the order in which the rows were keyed.
class SurveySnapshot {
public:
    SurveySnapshot() = default;
    // Reads the three tables whole, every period; database errors are raised as AppError.
    void load(const dao::Database& db, const std::vector<std::int32_t>& gearTypeIds,
              const std::vector<std::int32_t>& speciesIds);
    // The reads of the rows of the three tables that the periods can reach, in insertion order; each
    // row read is kept here, and those of a window forgotten are dropped. Only those periods may then
    // be asked, once the rows are finished.
    std::vector<dao::SharedRead::Query> rowQueries(const std::vector<std::int32_t>& gearTypeIds,
                                                   const std::vector<std::int32_t>& speciesIds,
                                                   const cpue::AskedPeriods& asked);
    // Drops every row read (a read begun again).
    void clear();
    // Once the read has ended: the rows kept, in insertion order, ready for the questions.
    void finishRows();
    // The rows left out because a column read as a number, a date or an identifier held something
    // else (once the rows are finished), table by table in insertion order; and the columns that name
    // a row of each table.
    const std::vector<cpue::UnreadableValue>& unreadable() const { return m_unreadable; }
    static QStringList keyColumns(const QString& table);

    // --- Ibar step ---
    // GearCount of every active-gear row of the unit and gear type counted in one of the modes in the
    // period, in insertion order. Weekly: stored Week and the
    // calendar year of TimeMUEntered. Whole period: the year and the statistical week of TimeMUEntered from
    // the first week on, and its date not after DateEnd.
    std::vector<TaggedValue> ibarGearCounts(const std::vector<TaggedValue>& modes, std::int32_t unitId,
                                            std::int32_t gearTypeId, const SurveyPeriod& period) const;

    // --- Pbar step ---
    // The distinct hour blocks flown (the hour of TimeMUEntered, or the next hour when its minute is
    // above 30), ascending. Weekly: stored Week and the calendar year.
    // Whole period: year and stored Week from the first week on, and entered before DateEnd's day.
    std::vector<std::int32_t> hoursFlown(const std::vector<TaggedValue>& modes, std::int32_t unitId,
                                         std::int32_t gearTypeId, const SurveyPeriod& period) const;
    struct HourCount {
        TaggedValue count;          // ObserverGearCount
        QByteArray surveyStartDate; // as stored
    };
    // The 24-hour survey counts (mode 6, active gear) of the site at the hour block, by survey start
    // (surveys of one start by count).
    // Weekly: stored Week and the survey's year. Whole period: year and stored Week from the first
    // week on, and the survey started before DateEnd's day. A survey stored in week 1 whose start lies
    // in December belongs to the next year's week 1.
    std::vector<HourCount> hourCounts(std::int32_t accessSiteId, std::int32_t hourBlock,
                                      std::int32_t gearTypeId, const SurveyPeriod& period) const;
    // The day's total of the site's counts over all hour blocks of the survey that started at the given
    // time, in the period; Null when the survey has no such row. Weekly the start is compared to the
    // minute (a stored start with seconds finds nothing); over the whole period it is the stored start.
    TaggedValue dailyTotal(std::int32_t accessSiteId, std::int32_t gearTypeId,
                           const QByteArray& surveyStartDate, const SurveyPeriod& period) const;

    // --- Catch expansion ---
    // Weekly: NumberDaysOpen of the first opening row of the unit, gear type, species, year and week
    // (Null without one). Whole period: the sum over the rows from the first week's year and week to
    // DateEnd's year and week (year and week compared separately); Null when no row matches.
    TaggedValue daysOpen(std::int32_t unitId, std::int32_t gearTypeId, std::int32_t speciesId,
                         const SurveyPeriod& period) const;

    // The year a 24-hour survey counts in.
    static TaggedValue effortYear(const TaggedValue& calendarYear, const TaggedValue& storedWeek,
                                  const TaggedValue& month);

private:
    struct GearCountRow {
        std::int32_t unitId = 0;
        std::int32_t gear = 0;
        bool leftOut = false;
        TaggedValue mode;
        TaggedValue week;
        TaggedValue year;
        TaggedValue statisticalWeek;
        std::int32_t hourBlock = 0;
        bool hasTime = false;
        QByteArray entered;     // TimeMUEntered as stored
        QByteArray enteredDate; // its day, at midnight
        TaggedValue count;
    };
    struct EffortRow {
        std::int32_t site = 0;
        std::int32_t gear = 0;
        bool leftOut = false;
        std::int32_t timeBlock = 0;
        TaggedValue week;
        TaggedValue year; // the year the survey counts in
        QByteArray start;
        TaggedValue count;
    };
    struct OpeningRow {
        std::int32_t unit = 0, gear = 0, species = 0;
        bool leftOut = false;
        TaggedValue year;
        TaggedValue week;
        TaggedValue daysOpen;
    };
    bool effortInPeriod(const EffortRow& r, const SurveyPeriod& period) const;
    void addGearCount(const dao::PreparedStatement& st);
    void addEffort(const dao::PreparedStatement& st);
    void addOpening(const dao::PreparedStatement& st);
    // The rows of one table as given, forgotten ones too, with the places of those left out.
    template <typename Row> struct Given {
        std::deque<Row> rows;
        dao::SharedReadRows places;
        std::vector<std::pair<std::size_t, cpue::UnreadableValue>> leftOut;
        void clear() {
            rows.clear();
            places.clear();
            leftOut.clear();
        }
        Row& add(qint64 rowid) {
            places.add(rowid);
            return rows.emplace_back();
        }
        void leaveOut(const char* table, qint64 rowid, const char* column) {
            rows.back().leftOut = true;
            leftOut.push_back({rows.size() - 1, {QLatin1String(table), rowid, QLatin1String(column)}});
        }
        // The places of the rows kept, in insertion order; the unreadable ones are told to `told`.
        std::vector<std::size_t> kept(std::vector<cpue::UnreadableValue>& told) const;
    };
    Given<GearCountRow> m_givenCounts;
    Given<EffortRow> m_givenEfforts;
    Given<OpeningRow> m_givenOpenings;
    std::vector<cpue::UnreadableValue> m_unreadable;

    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<GearCountRow>> m_gearCounts; // (unit, gear)
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::vector<std::size_t>> m_effortsByBlock;
    std::map<std::tuple<std::int32_t, std::int32_t, QByteArray>, std::vector<std::size_t>> m_effortsByStart;
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::vector<OpeningRow>> m_openings;
};

} // namespace vostra::engine
