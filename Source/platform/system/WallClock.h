#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

// Survey times are what the crews wrote down: a date and a clock reading, with no time zone. They
// are held as QDateTime values in Qt::UTC, which has no hour that the clocks skip or repeat, so that
// 02:30 on the morning the clocks go forward is a time like any other, and a day or an hour added
// counts on the calendar. The desktop's time zone never enters them: a local QDateTime would call
// that 02:30 invalid and would compare with these by the instant, not by the clock reading.
namespace WallClock {

QDateTime at(const QDate& date, const QTime& time = QTime(0, 0));
// The same date and clock reading as a survey time (invalid when value has no valid date).
QDateTime of(const QDateTime& value);
// Stored text: "yyyy-MM-dd HH:mm:ss" (or with a 'T' for the blank) or "yyyy-MM-dd"; invalid
// otherwise.
QDateTime fromIso(const QString& text);
// A value as read from the database or a parameter: a date-time, a date or stored text.
QDateTime fromVariant(const QVariant& value);

} // namespace WallClock
