#pragma once

#include "InterviewSource.h"
#include "WeekYear.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <vector>

namespace vostra::cpue {

// The periods an estimation run asks of the survey tables: each statistical week of a weekly
// estimate, or the whole period from the estimate's first week to DateEnd. The start of a run reads
// only the rows these periods can reach. No week asks for every row (a source made outside a run).
struct AskedPeriods {
    bool wholePeriod = false;
    std::vector<WeekYear> weeks;  // weekly: every week asked; whole period: the first week
    QByteArray dateEnd;           // whole period: DateEnd as the gathering compares it
    std::int32_t dateEndYear = 0; // whole period: DateEnd's calendar year
    std::int32_t dateEndWeek = 0; // whole period: DateEnd's statistical week

    bool everyRow() const { return weeks.empty(); }
    // Whether the gathering period is one of those asked (always, for every row).
    bool asks(const GatheringPeriod& period) const;
    // The calendar years of the weeks asked, first and last.
    std::int32_t firstYear() const;
    std::int32_t lastYear() const;
};

// A condition of a WHERE clause and the values bound to its placeholders, in order. An empty text
// is no condition.
struct SqlCondition {
    QString text;
    QVariantList values;
};

// Holds for every row whose date-time `column`, as SQLite's date functions read it, falls in a
// calendar year from `firstYear` to `lastYear`, and for few others: the stored texts of those years
// and of the day at either side (a time zone or hour 24 moves a date by a day at most), and every value
// not stored as a date text (a day number, a time alone, "now"), which the caller tests itself.
// `openEnded`: the caller bounds the date texts by `lastYear`, but a value of another form only by
// `firstYear`. Outside the years 2 to 9998 it holds for every row.
SqlCondition yearCondition(const QString& column, std::int32_t firstYear, std::int32_t lastYear,
                           bool openEnded = false);
// Holds when the stored week `column` is one of `weeks`, or is stored as a text or a blob (the engine
// reads some texts as numbers, and tells the others).
SqlCondition weekCondition(const QString& column, const std::vector<WeekYear>& weeks);
// Holds when the numeric `column` lies from `least` to `most`, or is stored as a text or a blob.
SqlCondition rangeCondition(const QString& column, std::int32_t least, std::int32_t most);

// " AND (a) AND (b)" for the conditions that are not empty, their values appended to `values`.
QString andAll(const std::vector<SqlCondition>& conditions, QVariantList& values);

} // namespace vostra::cpue
