/*
 * Checks a picked week-ending date against the rules for an estimate definition's first and last
 * week, and answers the refusal text or an empty text when the date is accepted.
 */
#include "WeekEndingRule.h"

namespace WeekEndingRule {

QString notSundayText() {
    return QStringLiteral("Please select a day ending on Sunday");
}
QString spansYearsText() {
    return QStringLiteral("Estimates may not span years.  Please select the appropriate dates.");
}
QString endBeforeStartText() {
    return QStringLiteral(
        "The end date must be greater than the start date.  Please select the appropriate dates.");
}

// A date that is not a Sunday is refused even when no other week is shown. With no other week, any
// Sunday passes. Example: the first week is March 5 and the picked last week is February 26 of the
// same year, so 226 < 305 and the end-before-start text is returned. Equal dates pass as a
// one-week definition.
QString check(const QDate& picked, bool isFirstWeek, const std::optional<QDate>& other) {
    if (picked.dayOfWeek() != Qt::Sunday) return notSundayText();
    if (!other) return QString();
    if (picked.year() != other->year()) return spansYearsText();
    const QDate first = isFirstWeek ? picked : *other;
    const QDate last = isFirstWeek ? *other : picked;
    // Within one year, month and day decide the order.
    if (100 * last.month() + last.day() < 100 * first.month() + first.day()) return endBeforeStartText();
    return QString();
}

} // namespace WeekEndingRule
