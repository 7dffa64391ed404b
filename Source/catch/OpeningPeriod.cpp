/*
 * Works out an opening period's length, its week and year, and its key from calendar values, never
 * from the time zone's clock. Seconds and minutes are counted from the Julian day number and the
 * time of day. Days open are derived from minutes in whole-number arithmetic, rounded half to
 * even, and storedDaysOpen raises any length under one day to one. Week numbers and key dates are
 * handed to MInterface.
 */
#include "OpeningPeriod.h"

#include "OpeningRegulation.h"

#include "MInterface.h"
#include "system/ProgramDateFormat.h"

#include <QLocale>

namespace {

// Seconds on a plain calendar scale: day number and time of day, no time zone.
qint64 calendarSeconds(const QDateTime& value) {
    // Milliseconds since midnight are cut to whole seconds, so 08:00:59.900 counts as 28859
    // seconds into the day.
    return value.date().toJulianDay() * 86400 + value.time().msecsSinceStartOfDay() / 1000;
}

qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    // Rounds the quotient toward minus infinity, so floorDiv(-1, 60) is -1 where plain division
    // gives 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

qint64 OpeningPeriod::secondsBetween(const QDateTime& start, const QDateTime& end) {
    return calendarSeconds(end) - calendarSeconds(start);
}

// Counting boundaries rather than dividing the difference means 08:00:59 to 08:01:00 is one
// minute, though only one second apart.
qint64 OpeningPeriod::minutesBetween(const QDateTime& start, const QDateTime& end) {
    // Minute boundaries crossed, as counting minutes on a clock does.
    return floorDiv(calendarSeconds(end), 60) - floorDiv(calendarSeconds(start), 60);
}

double OpeningPeriod::daysOpen(qint64 minutes) {
    // thousandths = minutes * 1000 / 1440 = minutes * 25 / 36, rounded half to even.
    const qint64 numerator = minutes * 25;
    const qint64 q = floorDiv(numerator, 36);
    const qint64 twiceRest = 2 * (numerator - q * 36);
    qint64 thousandths = q;
    // Example: 18 minutes give 450 / 36 = 12 with a remainder of 18. twiceRest is 36, a tie, and
    // 12 is even, so the result stays at 12 thousandths, that is 0.012.
    if (twiceRest > 36 || (twiceRest == 36 && (q % 2 != 0))) ++thousandths;
    return double(thousandths) / 1000.0;
}

double OpeningPeriod::storedDaysOpen(const QDateTime& start, const QDateTime& end) {
    const double days = daysOpen(start, end);
    return days < 1.0 ? 1.0 : days;
}

QString OpeningPeriod::daysText(double days) {
    // Fifteen significant digits in 'g' form print 0.012 as "0.012". QString::number always writes
    // a decimal point, whatever the locale.
    return QString::number(days, 'g', 15);
}

int OpeningPeriod::week(const QDateTime& end) {
    return MInterface::StatisticalWeek(end.date());
}

bool OpeningPeriod::sameWeek(const QDateTime& start, const QDateTime& end) {
    return year(start) == year(end) && week(start) == week(end);
}

QString OpeningPeriod::formatKeyDate(const QDateTime& value) {
    return MInterface::FormatKeyDate(value);
}

QDateTime OpeningPeriod::parseKeyDate(const QString& text) {
    return MInterface::ParseKeyDate(text);
}

QString OpeningPeriod::makeRecordKey(const QDateTime& start, const QDateTime& end) {
    return OpeningKey{start, end}.toRecordKey();
}
