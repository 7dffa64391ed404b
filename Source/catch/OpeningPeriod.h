#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The arithmetic of one opening period of the weekly fishery regulations: its length in days, the
// statistical week and year it is filed under, and its record key.
//
// Lengths are worked out on the calendar values as typed (day number and time of day), never on
// the clock of the desktop's time zone, so an opening across a change to or from summer time has
// the length its dates say.
class OpeningPeriod {
public:
    // Whole minutes from start to end; negative when the end is earlier.
    static qint64 minutesBetween(const QDateTime& start, const QDateTime& end);
    // Whole seconds from start to end.
    static qint64 secondsBetween(const QDateTime& start, const QDateTime& end);

    // minutes / 1440 rounded to three decimal places, a tie going to the even digit (worked in
    // whole numbers, so 18 minutes give exactly 0.012).
    static double daysOpen(qint64 minutes);
    static double daysOpen(const QDateTime& start, const QDateTime& end) {
        return daysOpen(minutesBetween(start, end));
    }
    // The length that is stored: never below one day.
    static double storedDaysOpen(const QDateTime& start, const QDateTime& end);
    // A length as the window shows and the SQL stores it: shortest form, decimal point.
    static QString daysText(double days);

    // The period is filed under the statistical week and calendar year of its end.
    static int week(const QDateTime& end);
    static int year(const QDateTime& end) { return end.date().year(); }
    // True when both dates lie in the same statistical week of the same year.
    static bool sameWeek(const QDateTime& start, const QDateTime& end);

    // Record key: start and end as "25-Jun-2008 08:00", English month names whatever the
    // desktop's language, joined with "|".
    static QString formatKeyDate(const QDateTime& value);
    // Reads a key date back; invalid when the text is not one.
    static QDateTime parseKeyDate(const QString& text);
    static QString makeRecordKey(const QDateTime& start, const QDateTime& end);
};
