/*
 * Turns a typed start time into the survey's whole-hour start, its weekday and its statistical
 * week.
 */
#include "EffortStart.h"

#include "MInterface.h"
#include "system/WallClock.h"

#include <QLocale>

EffortStart EffortStart::from(const QDateTime& typed) {
    EffortStart s;
    if (!typed.isValid()) return s;
    // Counted on the calendar, not in seconds, so that a change of clock never shifts the hour.
    QDate day = typed.date();
    int h = typed.time().hour();
    // The increment runs only past minute 30: 10:30 stays 10:00, 10:31 becomes 11:00, and 23:45
    // becomes 00:00 of the next day.
    if (typed.time().minute() > 30 && ++h == 24) {
        h = 0;
        day = day.addDays(1);
    }
    const QDateTime hour = WallClock::at(day, QTime(h, 0));
    s.start = hour;
    s.weekday = QLocale::c().dayName(day.dayOfWeek(), QLocale::LongFormat);
    // The test is strictly after noon: a start rounded to 12:00 keeps its week, while 12:31,
    // rounded to 13:00, takes Monday's week.
    s.nextWeek = day.dayOfWeek() == Qt::Sunday && hour.time() > QTime(12, 0);
    s.week = MInterface::StatisticalWeek(s.nextWeek ? day.addDays(1) : day);
    return s;
}

QString EffortStart::sundayMessage() {
    return QStringLiteral(
        "As this survey started on Sunday after 12:00 PM the majority of the 24 hour observations "
        "will fall on the following Monday.\r\n\r\nFor Sunday surveys starting after 12:00PM, "
        "Vostra stores results in the NEXT statistical week.");
}
