#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The rules of the first and last week of an estimate definition, checked when a week is picked in
// the calendar: both are week-ending Sundays of one calendar year, and the last week is not before
// the first (the same week is a one-week definition).
namespace WeekEndingRule {

// The refusal of a picked date, or an empty text when it is accepted. `other` is the week already
// shown in the other box, if any.
QString check(const QDate& picked, bool isFirstWeek, const std::optional<QDate>& other);

QString notSundayText();
QString spansYearsText();
QString endBeforeStartText();

} // namespace WeekEndingRule
