#pragma once

#include <QDateTime>
#include <QString>

// The start of a 24-hour effort survey as the start-date box turns what was typed into it: the
// time rounded to a whole hour (minutes 00 to 30 keep the hour, 31 to 59 take the next one; from
// 23:31 on that is 00:00 of the next day, whose weekday and week then apply), the weekday, and
// the statistical week the survey is stored in: a survey started on a Sunday after 12:00 is
// mostly observed on the following Monday and is stored in that Monday's week.
struct EffortStart {
    QDateTime start;
    QString weekday; // English name, "Sunday"
    int week = 0;
    bool nextWeek = false; // moved by the Sunday rule

    static EffortStart from(const QDateTime& typed);

    // The message that tells the user of the Sunday rule.
    static QString sundayMessage();
};
