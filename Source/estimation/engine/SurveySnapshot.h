#pragma once

#include "AskedPeriods.h"
#include "TaggedValue.h"
#include "WeekYear.h"
#include "dao/Database.h"
#include "dao/SharedRead.h"

#include <QByteArray>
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
    // row read is kept here. Only those periods may then be asked.
    std::vector<dao::SharedRead::Query> rowQueries(const std::vector<std::int32_t>& gearTypeIds,
                                                   const std::vector<std::int32_t>& speciesIds,
                                                   const cpue::AskedPeriods& asked);
    // Drops every row read (a read begun again).
    void clear();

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
        std::int32_t timeBlock = 0;
        TaggedValue week;
        TaggedValue year; // the year the survey counts in
        QByteArray start;
        TaggedValue count;
    };
    struct OpeningRow {
        TaggedValue year;
        TaggedValue week;
        TaggedValue daysOpen;
    };
    bool effortInPeriod(const EffortRow& r, const SurveyPeriod& period) const;
    void addGearCount(const dao::PreparedStatement& st);
    void addEffort(const dao::PreparedStatement& st);
    void addOpening(const dao::PreparedStatement& st);

    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<GearCountRow>> m_gearCounts; // (unit, gear)
    std::deque<EffortRow> m_efforts; // grows without moving the rows read so far
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::vector<std::size_t>> m_effortsByBlock;
    std::map<std::tuple<std::int32_t, std::int32_t, QByteArray>, std::vector<std::size_t>> m_effortsByStart;
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::vector<OpeningRow>> m_openings;
};

} // namespace vostra::engine
